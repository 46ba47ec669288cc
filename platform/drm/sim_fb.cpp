// Framebuffers, checked as the kernel checks them before it accepts one.

#include "sim_state.h"

#include <drm_fourcc.h>

using namespace drm_sim;

namespace {

struct Format {
    uint32_t fourcc;
    unsigned planes;
    unsigned cpp[2];     // bytes per pixel of each plane
    unsigned hsub, vsub; // subsampling of the second plane
};

// For NV12 the second plane holds two bytes per pixel and is halved in both directions; for NV16
// it is halved across only.
constexpr Format kFormats[] = {
    {DRM_FORMAT_RGB332, 1, {1, 0}, 1, 1},   {DRM_FORMAT_RGB565, 1, {2, 0}, 1, 1},
    {DRM_FORMAT_BGR565, 1, {2, 0}, 1, 1},   {DRM_FORMAT_RGB888, 1, {3, 0}, 1, 1},
    {DRM_FORMAT_BGR888, 1, {3, 0}, 1, 1},   {DRM_FORMAT_XRGB8888, 1, {4, 0}, 1, 1},
    {DRM_FORMAT_ARGB8888, 1, {4, 0}, 1, 1}, {DRM_FORMAT_ABGR8888, 1, {4, 0}, 1, 1},
    {DRM_FORMAT_RGBA8888, 1, {4, 0}, 1, 1}, {DRM_FORMAT_BGRA8888, 1, {4, 0}, 1, 1},
    {DRM_FORMAT_NV12, 2, {1, 2}, 2, 2},     {DRM_FORMAT_NV16, 2, {1, 2}, 2, 1},
};

const Format *find_format(uint32_t fourcc)
{
    for (const Format &format : kFormats)
        if (format.fourcc == fourcc)
            return &format;
    return nullptr;
}

// One plane of the framebuffer: a buffer of this file that holds every row.
int check_plane(SimState &s, int fd, const DrmSimFramebufferInfo &fb, const Format &format,
                unsigned i)
{
    // The second plane's size rounds up: an NV12 framebuffer of 1279x719 gives 640x360, so its
    // min_pitch is 640 * 2 = 1280.
    const uint64_t width = i == 0 ? fb.width : (fb.width + format.hsub - 1) / format.hsub;
    const uint64_t height = i == 0 ? fb.height : (fb.height + format.vsub - 1) / format.vsub;
    // A zero handle is EINVAL before any lookup; a missing, destroyed or foreign handle is ENOENT.
    if (fb.handles[i] == 0)
        return EINVAL; // no buffer object handle for the plane
    auto it = s.buffers.find(fb.handles[i]);
    if (it == s.buffers.end() || !it->second.handle_open || it->second.owner_fd != fd)
        return ENOENT;
    const uint64_t min_pitch = width * format.cpp[i];
    if (fb.pitches[i] < min_pitch || height * fb.pitches[i] + fb.offsets[i] > 0xffffffffu)
        return EINVAL;
    // The last row needs only min_pitch bytes, not a full pitch: 1280x720 XRGB8888 with pitch 5120
    // at offset 0 needs 719 * 5120 + 5120 = 3,686,400 bytes.
    const uint64_t min_size = (height - 1) * fb.pitches[i] + min_pitch + fb.offsets[i];
    return min_size > it->second.info.size ? EINVAL : 0;
}

int check_framebuffer(SimState &s, int fd, const DrmSimFramebufferInfo &fb, uint32_t flags,
                      const Format **format)
{
    if ((flags & ~static_cast<uint32_t>(DRM_MODE_FB_INTERLACED)) != 0)
        return EINVAL; // modifiers are not offered
    *format = find_format(fb.format);
    if (*format == nullptr || fb.width == 0 || fb.height == 0 || fb.width > s.layout.max_width ||
        fb.height > s.layout.max_height)
        return EINVAL;
    // Only the format's own planes are checked, in order, and the first error is returned; handles
    // past them are not looked at.
    for (unsigned i = 0; i < (*format)->planes; ++i) {
        int err = check_plane(s, fd, fb, **format, i);
        if (err != 0)
            return err;
    }
    return 0;
}

// Removing a framebuffer turns off the planes that show it.
void disable_planes_showing(SimState &s, uint32_t fb_id)
{
    for (auto &entry : s.planes) {
        if (entry.second.fb_id != fb_id)
            continue;
        const DrmSimPlane *plane = find_plane(s.layout, entry.first);
        // The screen is given a primary plane's turned-off state while its crtc_id is still set;
        // the CRTC is cleared only after that.
        entry.second = plane_turned_off(entry.second);
        if (plane != nullptr && plane->type == DRM_PLANE_TYPE_PRIMARY)
            screen_show_locked(s, entry.second);
        entry.second.crtc_id = 0;
    }
}

} // namespace

extern "C" int drmModeAddFB2(int fd, uint32_t width, uint32_t height, uint32_t pixel_format,
                             const uint32_t bo_handles[4], const uint32_t pitches[4],
                             const uint32_t offsets[4], uint32_t *buf_id, uint32_t flags)
{
    DeviceCall call("drmModeAddFB2", fd);
    if (call.error() != 0)
        return -call.error();
    SimState &s = call.state();
    Framebuffer fb;
    fb.owner_fd = fd;
    fb.info.width = width;
    fb.info.height = height;
    fb.info.format = pixel_format;
    // All four entries are copied as given; only the format's planes are checked and counted.
    for (unsigned i = 0; i < 4; ++i) {
        fb.info.handles[i] = bo_handles[i];
        fb.info.pitches[i] = pitches[i];
        fb.info.offsets[i] = offsets[i];
    }
    const Format *format = nullptr;
    const int err = check_framebuffer(s, fd, fb.info, flags, &format);
    if (err != 0)
        return -err;
    // References are taken only after every check has passed, so a rejected framebuffer changes no
    // buffer's count. NV12 with one handle for both planes counts that buffer twice, and removal
    // drops it twice.
    fb.planes = format->planes;
    for (unsigned i = 0; i < fb.planes; ++i)
        s.buffers[fb.info.handles[i]].fb_refs++;
    *buf_id = s.next_fb_id++;
    s.framebuffers[*buf_id] = fb;
    return 0;
}

extern "C" int drmModeRmFB(int fd, uint32_t buffer_id)
{
    DeviceCall call("drmModeRmFB", fd);
    if (call.error() != 0)
        return -call.error();
    SimState &s = call.state();
    auto it = s.framebuffers.find(buffer_id);
    // Only the descriptor that added a framebuffer may remove it; any other descriptor gets
    // ENOENT, as for an unknown id.
    if (it == s.framebuffers.end() || it->second.owner_fd != fd)
        return -ENOENT;
    framebuffer_remove_locked(s, buffer_id);
    return 0;
}

namespace drm_sim {

void framebuffer_remove_locked(SimState &s, uint32_t fb_id)
{
    auto it = s.framebuffers.find(fb_id);
    if (it == s.framebuffers.end())
        return;
    // The framebuffer is copied before the erase, because its plane handles are still needed
    // afterwards.
    const Framebuffer fb = it->second;
    s.framebuffers.erase(it);
    disable_planes_showing(s, fb_id);
    for (unsigned i = 0; i < fb.planes; ++i) {
        auto buffer = s.buffers.find(fb.info.handles[i]);
        // The guard keeps fb_refs from going below 0. A buffer whose handle was already destroyed
        // is freed here once its last reference goes.
        if (buffer != s.buffers.end() && buffer->second.fb_refs > 0)
            buffer->second.fb_refs--;
        buffer_release_if_unused_locked(s, fb.info.handles[i]);
    }
}

} // namespace drm_sim

bool drm_sim_framebuffer(uint32_t fb_id, DrmSimFramebufferInfo *info)
{
    std::lock_guard<std::mutex> lock(sim_mutex());
    SimState &s = sim_locked();
    // Any descriptor's framebuffer is reported, not only the owner's.
    auto it = s.framebuffers.find(fb_id);
    if (it == s.framebuffers.end())
        return false;
    *info = it->second.info;
    return true;
}
