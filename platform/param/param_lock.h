#pragma once
// The advisory lock that processes sharing one store file take around reading,
// merging and replacing it. Every save renames a new file over the store, so the
// lock lives on a file of its own beside it, "<path>.lock", which stays.

#include <string>

class ParamFileLock {
  public:
    // Waits for the lock of the store file at `path`.
    explicit ParamFileLock(const std::string &path);
    ~ParamFileLock(); // releases it
    ParamFileLock(const ParamFileLock &) = delete;
    ParamFileLock &operator=(const ParamFileLock &) = delete;

    // False when the lock file could not be opened or locked; problem() says why.
    bool held() const { return fd_ >= 0; }
    const std::string &problem() const { return problem_; }

  private:
    int fd_ = -1;
    std::string problem_;
};
