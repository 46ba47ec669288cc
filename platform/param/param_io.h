#pragma once
// Descriptor helpers of the store's file code.

#include <string>

// Owns a descriptor; closes it unless released.
class UniqueFd {
  public:
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd();
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;
    int get() const { return fd_; }
    int release();

  private:
    int fd_;
};

// Reads to the end into *text; false on a read error (errno says which).
bool fd_read_all(int fd, std::string *text);

// Writes all of `size` bytes; false on a write error (errno says which).
bool fd_write_all(int fd, const char *data, size_t size);
