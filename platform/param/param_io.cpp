/*
 * Descriptor helpers that read to end of file and write a whole buffer, retrying any call a signal
 * interrupts.
 */
#include "param_io.h"

#include <cerrno>
#include <unistd.h>

UniqueFd::~UniqueFd()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int UniqueFd::release()
{
    int fd = fd_;
    // With -1 left here, the destructor closes nothing; the caller now owns the descriptor.
    fd_ = -1;
    return fd;
}

bool fd_read_all(int fd, std::string *text)
{
    char chunk[4096];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof(chunk));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        // Appends: text already in *text stays in front.
        text->append(chunk, static_cast<size_t>(n));
    }
}

bool fd_write_all(int fd, const char *data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        // A short write leaves the rest for the next pass.
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}
