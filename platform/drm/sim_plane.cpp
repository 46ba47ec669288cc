// Planes: the plane list, plane records, and plane updates checked as the kernel
// checks them; each accepted update is recorded as what the plane shows.

#include "sim_state.h"

#include <climits>

using namespace drm_sim;

namespace {

// Without universal planes a client sees only the overlay planes.
bool listed(const DrmSimPlane &plane, const File &file)
{
    // Planes of no type are listed to every client, like overlays.
    return file.universal_planes || plane.type == DRM_PLANE_TYPE_OVERLAY ||
           plane.type == kDrmSimNoType;
}

bool shows_format(const DrmSimPlane &plane, uint32_t format)
{
    for (uint32_t f : plane.formats)
        if (f == format)
            return true;
    return false;
}

// The source rectangle lies within the framebuffer (16.16 fixed point).
bool source_inside(const DrmSimPlaneState &u, const DrmSimFramebufferInfo &fb)
{
    // Sizes are compared before offsets, and each offset is checked against the size minus the
    // span, so no sum can overflow. A 1920-wide framebuffer allows src_x + src_w up to 1920 << 16.
    const uint64_t fb_w = uint64_t(fb.width) << 16;
    const uint64_t fb_h = uint64_t(fb.height) << 16;
    return u.src_w <= fb_w && u.src_x <= fb_w - u.src_w && u.src_h <= fb_h &&
           u.src_y <= fb_h - u.src_h;
}

bool crtc_rect_in_range(const DrmSimPlaneState &u)
{
    // The destination's right and bottom edges must stay within INT_MAX, checked in 64 bits.
    return u.crtc_w <= INT_MAX && u.crtc_x <= int64_t(INT_MAX) - u.crtc_w && u.crtc_h <= INT_MAX &&
           u.crtc_y <= int64_t(INT_MAX) - u.crtc_h;
}

// A plane here neither scales nor shows a fraction of a pixel.
bool unscaled(const DrmSimPlaneState &u)
{
    // The source must be whole pixels of the same size as the destination: src_w 1920 << 16 with
    // crtc_w 1920 passes, while 0x18000 (1.5 pixels) fails.
    return (u.src_w & 0xffff) == 0 && (u.src_h & 0xffff) == 0 && (u.src_w >> 16) == u.crtc_w &&
           (u.src_h >> 16) == u.crtc_h;
}

// The first check that fails picks the errno. A missing framebuffer or CRTC gives ENOENT; a CRTC
// outside the mask or an unsupported format gives EINVAL; destination overflow gives ERANGE; a
// source outside the framebuffer gives ENOSPC; a disabled CRTC or an empty destination gives
// EINVAL; scaling gives ERANGE.
int check_update(const SimState &s, const DrmSimPlane &plane, const DrmSimPlaneState &u)
{
    auto fb = s.framebuffers.find(u.fb_id);
    const int index = crtc_index(s.layout, u.crtc_id);
    if (fb == s.framebuffers.end() || index < 0)
        return ENOENT;
    // The index is bounded before the shift, as shifting by 32 or more is undefined.
    if (index >= 32 || (plane.possible_crtcs & (1u << index)) == 0 ||
        !shows_format(plane, fb->second.info.format))
        return EINVAL;
    if (!crtc_rect_in_range(u))
        return ERANGE;
    if (!source_inside(u, fb->second.info))
        return ENOSPC;
    const DrmSimMode &mode = s.layout.crtcs[static_cast<size_t>(index)].mode;
    if (mode.width == 0 || mode.height == 0 || u.crtc_w == 0 || u.crtc_h == 0)
        return EINVAL; // a disabled CRTC, or nothing to show
    return unscaled(u) ? 0 : ERANGE;
}

} // namespace

extern "C" drmModePlaneResPtr drmModeGetPlaneResources(int fd)
{
    DeviceCall call("drmModeGetPlaneResources", fd);
    if (call.error() != 0)
        return fail_null<drmModePlaneRes>(call.error());
    SimState &s = call.state();
    auto *res = alloc_array<drmModePlaneRes>(1);
    // Sized for all planes; the count covers only those this client may see.
    res->planes = alloc_array<uint32_t>(s.layout.planes.size());
    for (const DrmSimPlane &plane : s.layout.planes)
        if (listed(plane, call.file()))
            res->planes[res->count_planes++] = plane.id;
    return res;
}

extern "C" void drmModeFreePlaneResources(drmModePlaneResPtr ptr)
{
    if (ptr == nullptr)
        return;
    std::free(ptr->planes);
    std::free(ptr);
}

extern "C" drmModePlanePtr drmModeGetPlane(int fd, uint32_t plane_id)
{
    DeviceCall call("drmModeGetPlane", fd);
    if (call.error() != 0)
        return fail_null<drmModePlane>(call.error());
    SimState &s = call.state();
    const DrmSimPlane *p = find_plane(s.layout, plane_id);
    if (p == nullptr)
        return fail_null<drmModePlane>(ENOENT);
    // A plane never updated gets a default state inserted here, so its record shows no CRTC and no
    // framebuffer.
    const DrmSimPlaneState &shown = s.planes[plane_id];
    auto *plane = alloc_array<drmModePlane>(1);
    plane->formats = alloc_array<uint32_t>(p->formats.size());
    for (uint32_t f : p->formats)
        plane->formats[plane->count_formats++] = f;
    plane->plane_id = p->id;
    plane->crtc_id = shown.crtc_id;
    plane->fb_id = shown.fb_id;
    plane->crtc_x = static_cast<uint32_t>(shown.crtc_x);
    plane->crtc_y = static_cast<uint32_t>(shown.crtc_y);
    // The record holds only the integer part of the 16.16 source origin.
    plane->x = shown.src_x >> 16;
    plane->y = shown.src_y >> 16;
    plane->possible_crtcs = p->possible_crtcs;
    return plane;
}

extern "C" void drmModeFreePlane(drmModePlanePtr ptr)
{
    if (ptr == nullptr)
        return;
    std::free(ptr->formats);
    std::free(ptr);
}

extern "C" int drmModeSetPlane(int fd, uint32_t plane_id, uint32_t crtc_id, uint32_t fb_id,
                               uint32_t /*flags: unused by the kernel*/, int32_t crtc_x,
                               int32_t crtc_y, uint32_t crtc_w, uint32_t crtc_h, uint32_t src_x,
                               uint32_t src_y, uint32_t src_w, uint32_t src_h)
{
    DeviceCall call("drmModeSetPlane", fd);
    if (call.error() != 0)
        return -call.error();
    SimState &s = call.state();
    const DrmSimPlane *plane = find_plane(s.layout, plane_id);
    if (plane == nullptr)
        return -ENOENT;
    DrmSimPlaneState &shown = s.planes[plane_id];
    // The update keeps the plane's zpos and counts one more update.
    DrmSimPlaneState update = {fb_id, crtc_id, crtc_x, crtc_y, crtc_w,     crtc_h,
                               src_x, src_y,   src_w,  src_h,  shown.zpos, shown.updates + 1};
    if (fb_id == 0) { // turning the plane off needs nothing else
        // Turning off skips every check and keeps only the CRTC, zpos and update count.
        update = plane_turned_off(shown);
        update.updates++;
    } else {
        const int err = check_update(s, *plane, update);
        if (err != 0)
            return -err;
    }
    shown = update;
    // The screen learns of the change while the CRTC is still set, even for a plane being turned
    // off. The CRTC is cleared only after that.
    if (plane->type == DRM_PLANE_TYPE_PRIMARY)
        screen_show_locked(s, shown);
    if (fb_id == 0)
        shown.crtc_id = 0;
    return 0;
}

namespace drm_sim {

// The CRTC is kept so the screen can be told which CRTC went dark; every other field starts from
// its default.
DrmSimPlaneState plane_turned_off(const DrmSimPlaneState &was)
{
    DrmSimPlaneState off;
    off.crtc_id = was.crtc_id;
    off.zpos = was.zpos;
    off.updates = was.updates;
    return off;
}

} // namespace drm_sim

bool drm_sim_plane_state(uint32_t plane_id, DrmSimPlaneState *state)
{
    std::lock_guard<std::mutex> lock(sim_mutex());
    SimState &s = sim_locked();
    if (find_plane(s.layout, plane_id) == nullptr)
        return false;
    *state = s.planes[plane_id];
    return true;
}
