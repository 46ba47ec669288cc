#include "param_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

ParamFileLock::ParamFileLock(const std::string &path)
{
    // Read-only is enough for flock, and lets a lock file of another user serve.
    int fd = ::open((path + ".lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    int locked = fd < 0 ? -1 : 0;
    if (fd >= 0) {
        do
            locked = ::flock(fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
    }
    if (locked == 0) {
        fd_ = fd;
        return;
    }
    problem_ = std::string("cannot be locked: ") + std::strerror(errno);
    if (fd >= 0)
        ::close(fd);
}

ParamFileLock::~ParamFileLock()
{
    if (fd_ >= 0)
        ::close(fd_); // closing the only descriptor of the open file releases the lock
}
