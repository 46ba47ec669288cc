// The device file: its path under the sandbox root and which descriptors are open on
// it; and what of the device this process holds: mappings and exports.

#include "sim_state.h"

#include "sysroot.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kBoardDevice[] = "/dev/dri/card0";
constexpr char kMemfdPrefix[] = "/memfd:";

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

// A mapping's path in /proc/self/maps names a memory file called `name`.
bool is_memory_file(const char *path, const std::string &name)
{
    const size_t prefix = sizeof(kMemfdPrefix) - 1;
    if (std::strncmp(path, kMemfdPrefix, prefix) != 0 ||
        std::strncmp(path + prefix, name.c_str(), name.size()) != 0)
        return false;
    const char after = path[prefix + name.size()];
    return after == ' ' || after == '\n' || after == '\0';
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

bool is_device_descriptor(int fd)
{
    dev_t dev;
    ino_t ino;
    return fd >= 0 && fd_identity(fd, &dev, &ino) && is_device(dev, ino);
}

File *file_locked(int fd, int *err)
{
    if (fd < 0 || fcntl(fd, F_GETFD) < 0) {
        *err = EBADF;
        return nullptr;
    }
    // Anything else, a PRIME export included, is no DRM file: the kernel answers an
    // ioctl it does not know with ENOTTY.
    if (!is_device_descriptor(fd)) {
        *err = ENOTTY;
        return nullptr;
    }
    SimState &s = sim_locked();
    if (s.claim.refused()) {
        *err = ENODEV;
        return nullptr;
    }
    return &s.files[fd];
}

int buffer_mapping_count_locked(const SimState &s)
{
    FILE *maps = std::fopen("/proc/self/maps", "re");
    if (maps == nullptr)
        return 0;
    const std::string name = buffer_memory_name(s.device);
    int count = 0;
    char *line = nullptr;
    size_t capacity = 0;
    while (getline(&line, &capacity, maps) > 0) {
        unsigned long begin = 0;
        int path_at = 0;
        if (std::sscanf(line, "%lx-%*x %*s %*x %*x:%*x %*u %n", &begin, &path_at) < 1 ||
            path_at == 0 || !is_memory_file(line + path_at, name))
            continue;
        bool own = false;
        for (const auto &entry : s.buffers)
            own = own || entry.second.memory.is_view(begin);
        count += own ? 0 : 1;
    }
    std::free(line);
    std::fclose(maps);
    return count;
}

bool live_export(int fd, const Export &exported)
{
    struct stat st;
    return fcntl(fd, F_GETFD) >= 0 && fstat(fd, &st) == 0 && st.st_dev == exported.dev &&
           st.st_ino == exported.ino;
}

int descriptor_count_locked(const SimState &s)
{
    DIR *dir = opendir("/proc/self/fd");
    if (dir == nullptr)
        return 0;
    int count = 0;
    while (const dirent *entry = readdir(dir)) {
        char *end = nullptr;
        long number = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || number == dirfd(dir))
            continue;
        const int fd = static_cast<int>(number);
        auto exported = s.exports.find(fd);
        if ((fd != s.claim.fd() && is_device_descriptor(fd)) ||
            (exported != s.exports.end() && live_export(fd, exported->second)))
            ++count;
    }
    closedir(dir);
    return count;
}

int keep_above_std(int fd)
{
    if (fd < 0 || fd > STDERR_FILENO)
        return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(fd);
    return moved;
}

} // namespace drm_sim
