// The display file shows what the primary plane of a CRTC shows: the CRTC's whole
// active area, black where the plane does not cover it. Each frame is written whole
// between two counts of the display file, so its readers never mix two frames.

#include "sim_state.h"

#include <algorithm>
#include <drm_fourcc.h>
#include <cstring>

using namespace drm_sim;

namespace {

constexpr uint32_t kBlack = 0xff000000;

// The part of the plane inside the CRTC: the first CRTC pixel and the first source
// pixel of the visible rectangle, and its size.
struct Visible {
    uint32_t x = 0, y = 0, src_x = 0, src_y = 0, width = 0, height = 0;
};

// Black rows of the screen, all from one row.
void put_black(SimState &s, uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    if (width == 0 || height == 0)
        return;
    s.screen_row.assign(width, kBlack);
    s.display->put(reinterpret_cast<const uint8_t *>(s.screen_row.data()), 0, x, y, width, height);
}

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

// The visible part of the plane, straight from the buffer's memory into the display
// file; an opaque format gets its alpha set row by row on the way.
void put_plane(SimState &s, const DrmSimPlaneState &p, const Visible &v)
{
    const Framebuffer &fb = s.framebuffers.at(p.fb_id);
    Buffer &buffer = s.buffers.at(fb.info.handles[0]);
    const uint8_t *pixels = buffer.memory.view();
    const uint32_t pitch = fb.info.pitches[0];
    if (pixels == nullptr) {
        put_black(s, v.x, v.y, v.width, v.height);
        return;
    }
    const uint8_t *first =
        pixels + fb.info.offsets[0] + uint64_t(v.src_y) * pitch + uint64_t(v.src_x) * 4;
    if (fb.info.format != DRM_FORMAT_XRGB8888) {
        s.display->put(first, pitch, v.x, v.y, v.width, v.height);
        return;
    }
    s.screen_row.resize(v.width);
    for (uint32_t row = 0; row < v.height; ++row) {
        std::memcpy(s.screen_row.data(), first + uint64_t(row) * pitch, size_t(v.width) * 4);
        for (uint32_t &pixel : s.screen_row)
            pixel |= kBlack;
        s.display->put(reinterpret_cast<const uint8_t *>(s.screen_row.data()), 0, v.x, v.y + row,
                       v.width, 1);
    }
}

// The CRTC's area around the visible part of the plane.
void put_surround(SimState &s, const Visible &v, const DrmSimMode &mode)
{
    if (v.width == 0) {
        put_black(s, 0, 0, mode.width, mode.height);
        return;
    }
    put_black(s, 0, 0, mode.width, v.y);
    put_black(s, 0, v.y + v.height, mode.width, mode.height - v.y - v.height);
    put_black(s, 0, v.y, v.x, v.height);
    put_black(s, v.x + v.width, v.y, mode.width - v.x - v.width, v.height);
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

void screen_show_locked(SimState &s, const DrmSimPlaneState &plane)
{
    const int index = crtc_index(s.layout, plane.crtc_id);
    if (index < 0)
        return;
    const DrmSimMode mode = s.layout.crtcs[static_cast<size_t>(index)].mode;
    if (mode.width == 0 || mode.height == 0 || !display_ready_locked(s, mode))
        return;
    const Visible v = clip(plane, mode);
    put_surround(s, v, mode);
    if (v.width != 0)
        put_plane(s, plane, v);
    s.display->set_counter(++s.frames_shown);
}

} // namespace drm_sim
