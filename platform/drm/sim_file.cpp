// The device file: its path under the sandbox root, which descriptors are open on it,
// and which of its bytes are mapped in this process.

#include "sim_state.h"

#include "sysroot.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

constexpr char kBoardDevice[] = "/dev/dri/card0";

// The simulated device is only ever a regular file: a real DRM node on this machine
// is never taken for it.
bool regular_file_identity(const struct stat &st, dev_t *dev, ino_t *ino)
{
    if (!S_ISREG(st.st_mode))
        return false;
    *dev = st.st_dev;
    *ino = st.st_ino;
    return true;
}

bool fd_identity(int fd, dev_t *dev, ino_t *ino)
{
    struct stat st;
    return fstat(fd, &st) == 0 && regular_file_identity(st, dev, ino);
}

bool is_device(dev_t dev, ino_t ino)
{
    dev_t device_dev;
    ino_t device_ino;
    return drm_sim::device_identity(&device_dev, &device_ino) && dev == device_dev &&
           ino == device_ino;
}

} // namespace

std::string drm_sim_device_path()
{
    std::string path = sysroot_path(kBoardDevice);
    return path == kBoardDevice ? std::string() : path;
}

namespace drm_sim {

bool device_identity(dev_t *dev, ino_t *ino)
{
    std::string path = drm_sim_device_path();
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && regular_file_identity(st, dev, ino);
}

File *file_locked(int fd, int *err)
{
    dev_t dev;
    ino_t ino;
    if (fd < 0 || fcntl(fd, F_GETFD) < 0) {
        *err = EBADF;
        return nullptr;
    }
    // Anything else, a PRIME export included, is no DRM file: the kernel answers an
    // ioctl it does not know with ENOTTY.
    if (!fd_identity(fd, &dev, &ino) || !is_device(dev, ino) ||
        (fcntl(fd, F_GETFL) & O_APPEND) != 0) {
        *err = ENOTTY;
        return nullptr;
    }
    return &sim_locked().files[fd];
}

std::vector<Range> mapped_ranges()
{
    std::vector<Range> ranges;
    dev_t dev;
    ino_t ino;
    if (!device_identity(&dev, &ino))
        return ranges;
    FILE *maps = std::fopen("/proc/self/maps", "re");
    if (maps == nullptr)
        return ranges;
    char *line = nullptr;
    size_t capacity = 0;
    while (getline(&line, &capacity, maps) > 0) {
        unsigned long begin, end, offset, inode;
        unsigned major_no, minor_no;
        if (std::sscanf(line, "%lx-%lx %*s %lx %x:%x %lu", &begin, &end, &offset, &major_no,
                        &minor_no, &inode) == 6 &&
            inode == ino && major_no == major(dev) && minor_no == minor(dev))
            ranges.push_back({offset, offset + (end - begin)});
    }
    std::free(line);
    std::fclose(maps);
    return ranges;
}

int device_descriptor_count()
{
    DIR *dir = opendir("/proc/self/fd");
    if (dir == nullptr)
        return 0;
    int count = 0;
    while (const dirent *entry = readdir(dir)) {
        char *end = nullptr;
        long fd = std::strtol(entry->d_name, &end, 10);
        dev_t dev;
        ino_t ino;
        if (end != entry->d_name && *end == '\0' && fd != dirfd(dir) &&
            fd_identity(static_cast<int>(fd), &dev, &ino) && is_device(dev, ino))
            ++count;
    }
    closedir(dir);
    return count;
}

} // namespace drm_sim
