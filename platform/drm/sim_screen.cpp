// The display file shows what the primary plane of a CRTC shows: the CRTC's whole
// active area, black where the plane does not cover it.

#include "sim_state.h"

#include <algorithm>
#include <drm_fourcc.h>
#include <unistd.h>

using namespace drm_sim;

namespace {

constexpr uint32_t kBlack = 0xff000000;

// The part of the plane inside the CRTC: the first CRTC pixel and the first source
// pixel of the visible rectangle, and its size.
struct Visible {
    uint32_t x = 0, y = 0, src_x = 0, src_y = 0, width = 0, height = 0;
};

Visible clip(const DrmSimPlaneState &p, const DrmSimMode &mode)
{
    Visible v;
    const int64_t left = std::max<int64_t>(p.crtc_x, 0);
    const int64_t top = std::max<int64_t>(p.crtc_y, 0);
    const int64_t right = std::min<int64_t>(int64_t(p.crtc_x) + p.crtc_w, mode.width);
    const int64_t bottom = std::min<int64_t>(int64_t(p.crtc_y) + p.crtc_h, mode.height);
    if (p.fb_id == 0 || right <= left || bottom <= top)
        return v;
    v.x = static_cast<uint32_t>(left);
    v.y = static_cast<uint32_t>(top);
    v.src_x = (p.src_x >> 16) + static_cast<uint32_t>(left - p.crtc_x);
    v.src_y = (p.src_y >> 16) + static_cast<uint32_t>(top - p.crtc_y);
    v.width = static_cast<uint32_t>(right - left);
    v.height = static_cast<uint32_t>(bottom - top);
    return v;
}

// Rows of the framebuffer's buffer, read from the device file into the frame.
void read_plane(const SimState &s, int fd, const DrmSimPlaneState &p, const Visible &v,
                uint32_t frame_width, std::vector<uint32_t> *frame)
{
    const Framebuffer &fb = s.framebuffers.at(p.fb_id);
    const Buffer &buffer = s.buffers.at(fb.info.handles[0]);
    const bool opaque = fb.info.format == DRM_FORMAT_XRGB8888;
    for (uint32_t row = 0; row < v.height; ++row) {
        uint32_t *dst = frame->data() + size_t(v.y + row) * frame_width + v.x;
        const uint64_t at = buffer.info.offset + fb.info.offsets[0] +
                            uint64_t(v.src_y + row) * fb.info.pitches[0] + uint64_t(v.src_x) * 4;
        if (pread(fd, dst, size_t(v.width) * 4, static_cast<off_t>(at)) < 0)
            continue;
        if (opaque)
            for (uint32_t x = 0; x < v.width; ++x)
                dst[x] |= kBlack;
    }
}

bool display_ready_locked(SimState &s, const DrmSimMode &mode)
{
    const char *path = std::getenv("PANEL_DISPLAY_FILE");
    if (path == nullptr || *path == '\0')
        return false;
    if (s.display == nullptr || s.display->width() != mode.width ||
        s.display->height() != mode.height)
        s.display = DisplayFileWriter::open(path, mode.width, mode.height);
    return s.display != nullptr;
}

} // namespace

namespace drm_sim {

void screen_show_locked(SimState &s, int fd, const DrmSimPlaneState &plane)
{
    const int index = crtc_index(s.layout, plane.crtc_id);
    if (index < 0)
        return;
    const DrmSimMode mode = s.layout.crtcs[static_cast<size_t>(index)].mode;
    if (mode.width == 0 || mode.height == 0 || !display_ready_locked(s, mode))
        return;
    std::vector<uint32_t> frame(size_t(mode.width) * mode.height, kBlack);
    const Visible v = clip(plane, mode);
    if (v.width != 0)
        read_plane(s, fd, plane, v, mode.width, &frame);
    s.display->put(reinterpret_cast<const uint8_t *>(frame.data()), mode.width * 4u, 0, 0,
                   mode.width, mode.height);
    s.display->set_counter(++s.frames_shown);
}

} // namespace drm_sim
