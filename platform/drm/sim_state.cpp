// The simulated device's one state record, its reset, and the errors of armed faults.

#include "sim_state.h"

#include "fault_inject.h"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace drm_sim {

std::mutex &sim_mutex()
{
    static std::mutex mutex;
    return mutex;
}

namespace {

SimState &state()
{
    static SimState s;
    return s;
}

// A tool's layout: PANEL_DRM_CONNECTORS, or the default when unset or unreadable.
DrmSimLayout environment_layout()
{
    DrmSimLayout layout = drm_sim_default_layout();
    const char *text = std::getenv("PANEL_DRM_CONNECTORS");
    if (text != nullptr && !drm_sim_layout_from_text(text, &layout))
        std::fprintf(stderr, "drm stand-in: PANEL_DRM_CONNECTORS \"%s\" not understood\n", text);
    return layout;
}

void take_layout_locked(SimState &s, const DrmSimLayout &layout)
{
    const unsigned device = s.device + 1;
    s = SimState();
    s.device = device;
    s.layout = layout;
    s.layout_set = true;
    s.next_fb_id = first_fb_id(layout);
    for (const DrmSimPlane &plane : layout.planes)
        s.planes[plane.id].zpos = plane.zpos;
}

// A fresh, empty device file (a new inode, which no other process holds).
bool make_device_file(const std::string &path, bool present)
{
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    if (!present)
        return true;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

} // namespace

// The device file of a tool appears with the stand-in's first call, held for the
// layout of its environment.
SimState &sim_locked()
{
    SimState &s = state();
    if (!s.layout_set) {
        take_layout_locked(s, environment_layout());
        const std::string path = drm_sim_device_path();
        if (!path.empty())
            s.claim = DeviceClaim::take(path, s.layout);
    }
    return s;
}

bool fault_hit(const char *op, int *err)
{
    long long code = 0;
    if (!fault_take(op, &code))
        return false;
    *err = code < 0 ? static_cast<int>(-code) : static_cast<int>(code);
    if (*err == 0)
        *err = EIO;
    return true;
}

DeviceCall::DeviceCall(const char *op, int fd) : lock_(sim_mutex())
{
    if (!fault_hit(op, &err_))
        file_ = file_locked(fd, &err_);
}

} // namespace drm_sim

using namespace drm_sim;

bool drm_sim_reset(const DrmSimLayout &layout)
{
    std::lock_guard<std::mutex> lock(sim_mutex());
    SimState &s = state();
    take_layout_locked(s, layout);
    std::string path = drm_sim_device_path();
    if (path.empty() || !make_device_file(path, layout.present))
        return false;
    if (layout.present)
        s.claim = DeviceClaim::take(path, layout);
    return true;
}
