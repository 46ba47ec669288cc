// Dumb buffers with memory of their own, their map offsets, PRIME export, and
// drmIoctl, which dispatches those requests.

#include "sim_state.h"

#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace drm_sim;

namespace {

uint64_t page_size()
{
    return static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

uint64_t align_up(uint64_t value, uint64_t alignment)
{
    // Rounds up to a multiple of `alignment`; an alignment of 0 leaves the value as it is. For
    // example, align_up(400, 64) = 448.
    return alignment == 0 ? value : (value + alignment - 1) / alignment * alignment;
}

// The kernel's map offsets begin far from 0, so that 0 is never one; here they also
// never come back once their buffer is gone.
constexpr uint64_t kFirstMapOffset = 0x10000000;

// Offsets run upward from kFirstMapOffset, each buffer taking a span as long as its size, so spans
// never overlap: a first 4096-byte buffer gets 0x10000000, the next 0x10001000. A next_map_offset
// below the start (0 after a reset) is lifted to it first.
uint64_t take_map_offset_locked(SimState &s, uint64_t size)
{
    if (s.next_map_offset < kFirstMapOffset)
        s.next_map_offset = kFirstMapOffset;
    const uint64_t offset = s.next_map_offset;
    s.next_map_offset += size;
    return offset;
}

// Counts every buffer still in the map against the layout's memory, including buffers whose handle
// is closed but that a framebuffer still holds.
uint64_t bytes_in_use_locked(const SimState &s)
{
    uint64_t total = 0;
    for (const auto &entry : s.buffers)
        total += entry.second.info.size;
    return total;
}

// The kernel's checks of a create request, then the driver's row padding.
int dumb_size(const DrmSimLayout &layout, const drm_mode_create_dumb &req, DrmSimBufferInfo *info)
{
    if (req.flags != 0 || req.width == 0 || req.height == 0 || req.bpp == 0)
        return EINVAL;
    // Bytes per pixel round up: bpp 24 gives 3, and bpp 12 gives 2. The checks below keep cpp *
    // width, the padded pitch and pitch * height within 32 bits.
    const uint64_t cpp = (static_cast<uint64_t>(req.bpp) + 7) / 8;
    if (cpp > 0xffffffffu / req.width)
        return EINVAL;
    const uint64_t pitch = align_up(cpp * req.width, layout.pitch_align);
    if (pitch > 0xffffffffu || req.height > 0xffffffffu / pitch)
        return EINVAL;
    *info = {req.width, req.height, req.bpp, static_cast<uint32_t>(pitch), 0, 0};
    // For 1280x720 at 32 bpp with pitch_align 64, the pitch is 5120 and the size is 3,686,400,
    // already a multiple of a 4096-byte page.
    info->size = align_up(pitch * req.height, page_size());
    return 0;
}

int create_dumb(SimState &s, int fd, void *arg)
{
    auto *req = static_cast<drm_mode_create_dumb *>(arg);
    Buffer buffer;
    buffer.owner_fd = fd;
    int err = dumb_size(s.layout, *req, &buffer.info);
    if (err != 0)
        return err;
    // The memory limit is checked before anything is allocated, and the map offset and handle are
    // taken only after allocation succeeds, so a failed request changes no state.
    if (bytes_in_use_locked(s) + buffer.info.size > s.layout.memory)
        return ENOMEM;
    err = buffer.memory.allocate(buffer.info.size, buffer_memory_name(s.device));
    if (err != 0)
        return err;
    buffer.info.offset = take_map_offset_locked(s, buffer.info.size);
    req->handle = s.next_handle++;
    req->pitch = buffer.info.pitch;
    req->size = buffer.info.size;
    s.buffers[req->handle] = std::move(buffer);
    return 0;
}

// The buffer behind a handle of this descriptor's file.
Buffer *own_buffer(SimState &s, int fd, uint32_t handle)
{
    auto it = s.buffers.find(handle);
    // Refuses buffers of another descriptor, and buffers whose handle is destroyed but whose
    // memory a framebuffer keeps.
    if (it == s.buffers.end() || !it->second.handle_open || it->second.owner_fd != fd)
        return nullptr;
    return &it->second;
}

int map_dumb(SimState &s, int fd, void *arg)
{
    auto *req = static_cast<drm_mode_map_dumb *>(arg);
    Buffer *buffer = own_buffer(s, fd, req->handle);
    if (buffer == nullptr)
        return ENOENT;
    int unused = 0;
    // The fault adds 1 to the answer only; the buffer's own offset stays the same, so no mapping
    // matches the answer.
    req->offset = buffer->info.offset + (fault_hit("drm_sim_map_offset", &unused) ? 1 : 0);
    return 0;
}

int destroy_dumb(SimState &s, int fd, void *arg)
{
    auto *req = static_cast<drm_mode_destroy_dumb *>(arg);
    Buffer *buffer = own_buffer(s, fd, req->handle);
    if (buffer == nullptr)
        return ENOENT;
    // Closing the handle frees the memory only once no framebuffer refers to the buffer.
    buffer->handle_open = false;
    buffer_release_if_unused_locked(s, req->handle);
    return 0;
}

// A descriptor of the buffer's own memory, writable only when asked for, as the
// kernel's DMA-BUF is.
int prime_handle_to_fd(SimState &s, int fd, void *arg)
{
    auto *req = static_cast<drm_prime_handle *>(arg);
    if ((req->flags & ~static_cast<uint32_t>(DRM_CLOEXEC | DRM_RDWR)) != 0)
        return EINVAL;
    Buffer *buffer = own_buffer(s, fd, req->handle);
    if (buffer == nullptr)
        return ENOENT;
    // Opening the memory again through /proc gives a new open file description with its own access
    // mode, so without DRM_RDWR the export is read-only, whatever the buffer's own descriptor
    // allows.
    const std::string memory = "/proc/self/fd/" + std::to_string(buffer->memory.fd());
    const int flags = ((req->flags & DRM_RDWR) != 0 ? O_RDWR : O_RDONLY) |
                      ((req->flags & DRM_CLOEXEC) != 0 ? O_CLOEXEC : 0);
    const int exported = ::open(memory.c_str(), flags);
    struct stat st;
    if (exported < 0 || fstat(exported, &st) != 0) {
        const int err = errno;
        if (exported >= 0)
            close(exported);
        return err;
    }
    // The export records its handle with the opened file's device and inode numbers, which
    // live_export is later given along with the descriptor.
    s.exports[exported] = {req->handle, st.st_dev, st.st_ino};
    req->fd = exported;
    return 0;
}

struct IoctlEntry {
    unsigned long request;
    const char *name; // also the fault-injection name
    int (*handle)(SimState &s, int fd, void *arg);
};

const IoctlEntry kIoctls[] = {
    {DRM_IOCTL_MODE_CREATE_DUMB, "DRM_IOCTL_MODE_CREATE_DUMB", create_dumb},
    {DRM_IOCTL_MODE_MAP_DUMB, "DRM_IOCTL_MODE_MAP_DUMB", map_dumb},
    {DRM_IOCTL_MODE_DESTROY_DUMB, "DRM_IOCTL_MODE_DESTROY_DUMB", destroy_dumb},
    {DRM_IOCTL_PRIME_HANDLE_TO_FD, "DRM_IOCTL_PRIME_HANDLE_TO_FD", prime_handle_to_fd},
};

const IoctlEntry *find_ioctl(unsigned long request)
{
    for (const IoctlEntry &entry : kIoctls)
        if (entry.request == request)
            return &entry;
    return nullptr;
}

} // namespace

extern "C" int drmIoctl(int fd, unsigned long request, void *arg)
{
    const IoctlEntry *entry = find_ioctl(request);
    // The call is named after the request, so faults armed by request name apply to it. An unknown
    // request goes by "drmIoctl" and, once the descriptor passes, fails with EINVAL; a known
    // request with a null argument then fails with EFAULT.
    DeviceCall call(entry != nullptr ? entry->name : "drmIoctl", fd);
    if (call.error() != 0)
        return fail_ioctl(call.error());
    if (entry == nullptr)
        return fail_ioctl(EINVAL);
    if (arg == nullptr)
        return fail_ioctl(EFAULT);
    const int err = entry->handle(call.state(), fd, arg);
    return err != 0 ? fail_ioctl(err) : 0;
}

extern "C" int drmUnmap(drmAddress address, drmSize size)
{
    int err = 0;
    if (fault_hit("drmUnmap", &err))
        return fail_ioctl(err);
    return munmap(address, size);
}

namespace drm_sim {

void buffer_release_if_unused_locked(SimState &s, uint32_t handle)
{
    auto it = s.buffers.find(handle);
    // A buffer is erased only when its handle is closed and no framebuffer refers to it. Both
    // destroy and framebuffer removal call this, and whichever comes last frees the buffer.
    if (it != s.buffers.end() && !it->second.handle_open && it->second.fb_refs == 0)
        s.buffers.erase(it);
}

} // namespace drm_sim

uint32_t drm_sim_prime_handle(int fd)
{
    std::lock_guard<std::mutex> lock(sim_mutex());
    SimState &s = sim_locked();
    auto it = s.exports.find(fd);
    return it != s.exports.end() && live_export(fd, it->second) ? it->second.handle : 0;
}

std::vector<uint32_t> drm_sim_handles()
{
    std::lock_guard<std::mutex> lock(sim_mutex());
    std::vector<uint32_t> handles;
    for (const auto &entry : sim_locked().buffers)
        if (entry.second.handle_open)
            handles.push_back(entry.first);
    return handles;
}

std::vector<int> drm_sim_prime_fds()
{
    std::lock_guard<std::mutex> lock(sim_mutex());
    std::vector<int> fds;
    for (const auto &entry : sim_locked().exports)
        if (live_export(entry.first, entry.second))
            fds.push_back(entry.first);
    return fds;
}
