// Mappings of the device. Every program that links the stand-in reaches mmap64 (and
// mmap) through here (the linker's --wrap, see drm.cmake): a descriptor of the device
// gets a buffer's memory as the kernel gives it, only at the offset that the buffer's
// map request returned and for no more than its size, on the file that holds its
// handle; every other descriptor goes to the system's own call unchanged.

#include "sim_state.h"

#include <sys/mman.h>
#include <unistd.h>

extern "C" {
void *__real_mmap64(void *addr, size_t length, int prot, int flags, int fd, off64_t offset);
void *__wrap_mmap64(void *addr, size_t length, int prot, int flags, int fd, off64_t offset);
// The call under its plain name takes a long offset (only a program built without
// 64-bit file offsets calls it).
void *__real_mmap(void *addr, size_t length, int prot, int flags, int fd, long offset);
void *__wrap_mmap(void *addr, size_t length, int prot, int flags, int fd, long offset);
}

using namespace drm_sim;

namespace {

uint64_t pages(uint64_t bytes)
{
    const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page;
}

void *map_failed(int err)
{
    errno = err;
    return MAP_FAILED;
}

// As drm_gem_mmap: no buffer starts at the offset, or the mapping is longer than the
// buffer: EINVAL; a buffer whose handle this file does not hold: EACCES.
void *map_device(void *addr, size_t length, int prot, int flags, int fd, off64_t offset)
{
    std::lock_guard<std::mutex> lock(sim_mutex());
    int err = 0;
    if (file_locked(fd, &err) == nullptr)
        return map_failed(err);
    for (auto &entry : sim_locked().buffers) {
        Buffer &buffer = entry.second;
        if (buffer.info.offset != static_cast<uint64_t>(offset))
            continue;
        if (length == 0 || pages(length) > pages(buffer.info.size))
            return map_failed(EINVAL);
        if (!buffer.handle_open || buffer.owner_fd != fd)
            return map_failed(EACCES);
        return __real_mmap64(addr, length, prot, flags, buffer.memory.fd(), 0);
    }
    return map_failed(EINVAL);
}

} // namespace

void *__wrap_mmap64(void *addr, size_t length, int prot, int flags, int fd, off64_t offset)
{
    if ((flags & MAP_ANONYMOUS) != 0 || !is_device_descriptor(fd))
        return __real_mmap64(addr, length, prot, flags, fd, offset);
    return map_device(addr, length, prot, flags, fd, offset);
}

void *__wrap_mmap(void *addr, size_t length, int prot, int flags, int fd, long offset)
{
    if ((flags & MAP_ANONYMOUS) != 0 || !is_device_descriptor(fd))
        return __real_mmap(addr, length, prot, flags, fd, offset);
    return map_device(addr, length, prot, flags, fd, offset);
}
