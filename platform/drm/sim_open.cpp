// Opening and closing the device, and the client capabilities of each descriptor.

#include "sim_state.h"

#include <fcntl.h>
#include <unistd.h>

using namespace drm_sim;

namespace {

// How a capability is granted; returns 0 or the errno value of a refusal.
using CapRule = int (*)(const DrmSimLayout &layout, File &file, uint64_t value);

int cap_flag(uint64_t value)
{
    return value > 1 ? EINVAL : 0;
}

int cap_universal_planes(const DrmSimLayout &layout, File &file, uint64_t value)
{
    if (cap_flag(value) != 0 || !layout.universal_planes)
        return EINVAL;
    file.universal_planes = value != 0;
    return 0;
}

// Atomic clients see every plane, as the kernel grants universal planes with it.
int cap_atomic(const DrmSimLayout &layout, File &file, uint64_t value)
{
    if (!layout.atomic)
        return EOPNOTSUPP;
    if (value > 2)
        return EINVAL;
    file.atomic = value != 0;
    file.universal_planes = value != 0;
    return 0;
}

int cap_accepted_flag(const DrmSimLayout &, File &, uint64_t value)
{
    return cap_flag(value);
}

int cap_writeback(const DrmSimLayout &, File &file, uint64_t value)
{
    return cap_flag(value) != 0 || !file.atomic ? EINVAL : 0;
}

struct CapEntry {
    uint64_t cap;
    CapRule rule;
};

constexpr CapEntry kCaps[] = {
    {DRM_CLIENT_CAP_STEREO_3D, cap_accepted_flag},
    {DRM_CLIENT_CAP_UNIVERSAL_PLANES, cap_universal_planes},
    {DRM_CLIENT_CAP_ATOMIC, cap_atomic},
    {DRM_CLIENT_CAP_ASPECT_RATIO, cap_accepted_flag},
    {DRM_CLIENT_CAP_WRITEBACK_CONNECTORS, cap_writeback},
};

} // namespace

// As libdrm's: without a driver name or a bus id there is nothing to look for, so the
// caller opens the device node itself. Any name or bus id finds the one simulated
// device; without a sandbox root, or with a layout that has no device, there is none.
extern "C" int drmOpen(const char *name, const char *busid)
{
    int err = 0;
    if (fault_hit("drmOpen", &err))
        return -err;
    std::lock_guard<std::mutex> lock(sim_mutex());
    SimState &s = sim_locked();
    if (name == nullptr && busid == nullptr)
        return -1;
    std::string path = drm_sim_device_path();
    if (path.empty() || !s.layout.present)
        return -ENOENT;
    if (s.claim.refused())
        return -ENODEV;
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    s.files[fd] = File();
    return fd;
}

// Like the kernel, closing a descriptor releases what it still holds; drm_sim_counts
// reports those as reaped.
extern "C" int drmClose(int fd)
{
    {
        std::lock_guard<std::mutex> lock(sim_mutex());
        SimState &s = sim_locked();
        if (s.files.count(fd) != 0) {
            file_release_locked(s, fd);
            s.files.erase(fd);
        }
    }
    return close(fd);
}

extern "C" int drmSetClientCap(int fd, uint64_t capability, uint64_t value)
{
    DeviceCall call("drmSetClientCap", fd);
    if (call.error() != 0)
        return fail_ioctl(call.error());
    for (const CapEntry &entry : kCaps)
        if (entry.cap == capability) {
            const int err = entry.rule(call.state().layout, call.file(), value);
            return err != 0 ? fail_ioctl(err) : 0;
        }
    return fail_ioctl(EINVAL);
}

namespace drm_sim {

void file_release_locked(SimState &s, int fd)
{
    std::vector<uint32_t> fbs;
    for (const auto &entry : s.framebuffers)
        if (entry.second.owner_fd == fd)
            fbs.push_back(entry.first);
    for (uint32_t fb_id : fbs)
        framebuffer_remove_locked(s, fb_id);
    std::vector<uint32_t> handles;
    for (auto &entry : s.buffers)
        if (entry.second.owner_fd == fd && entry.second.handle_open) {
            entry.second.handle_open = false;
            handles.push_back(entry.first);
        }
    for (uint32_t handle : handles)
        buffer_release_if_unused_locked(s, handle);
    s.reaped += static_cast<int>(fbs.size() + handles.size());
}

} // namespace drm_sim

bool drm_sim_caps(int fd, DrmSimCaps *caps)
{
    std::lock_guard<std::mutex> lock(sim_mutex());
    auto it = sim_locked().files.find(fd);
    if (it == sim_locked().files.end())
        return false;
    caps->universal_planes = it->second.universal_planes;
    caps->atomic = it->second.atomic;
    return true;
}
