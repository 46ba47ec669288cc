// The device's KMS resources, connectors, encoders and CRTCs as libdrm's records.

#include "sim_state.h"

#include <cstdio>
#include <cstring>

using namespace drm_sim;

namespace {

// Blanking as a CVT-like timing would give it; only the visible size matters here.
drmModeModeInfo mode_info(const DrmSimMode &mode, bool preferred)
{
    // Zeroing first leaves the flags, hskew, vscan and the rest of the name at zero.
    drmModeModeInfo info;
    std::memset(&info, 0, sizeof(info));
    info.hdisplay = mode.width;
    // Horizontal blanking: front porch 48, sync 32, total 160; vertical: front porch 3, sync 5,
    // total 30.
    info.hsync_start = static_cast<uint16_t>(mode.width + 48);
    info.hsync_end = static_cast<uint16_t>(mode.width + 80);
    info.htotal = static_cast<uint16_t>(mode.width + 160);
    info.vdisplay = mode.height;
    info.vsync_start = static_cast<uint16_t>(mode.height + 3);
    info.vsync_end = static_cast<uint16_t>(mode.height + 8);
    info.vtotal = static_cast<uint16_t>(mode.height + 30);
    info.vrefresh = 60;
    // Pixel clock in kHz: for 1920x1080, htotal 2080 and vtotal 1110 give 2080 * 1110 * 60 / 1000
    // = 138528. The product is taken in 64 bits.
    info.clock = static_cast<uint32_t>(uint64_t(info.htotal) * info.vtotal * 60 / 1000);
    info.type = DRM_MODE_TYPE_DRIVER | (preferred ? DRM_MODE_TYPE_PREFERRED : 0);
    // The name reads like "1920x1080" and is cut to fit the record's name field.
    std::snprintf(info.name, sizeof(info.name), "%ux%u", unsigned(mode.width),
                  unsigned(mode.height));
    return info;
}

// Copies each object's id in vector order; the count is the vector's size.
template <typename T> uint32_t *id_list(const std::vector<T> &objects, int *count)
{
    uint32_t *ids = alloc_array<uint32_t>(objects.size());
    for (size_t i = 0; i < objects.size() && ids != nullptr; ++i)
        ids[i] = objects[i].id;
    *count = static_cast<int>(objects.size());
    return ids;
}

// The framebuffers that this descriptor's file created.
uint32_t *fb_list(const SimState &s, int fd, int *count)
{
    // Sized for every framebuffer, so the ids of this descriptor's own framebuffers always fit;
    // the count covers only those.
    uint32_t *ids = alloc_array<uint32_t>(s.framebuffers.size());
    *count = 0;
    for (const auto &entry : s.framebuffers)
        if (entry.second.owner_fd == fd && ids != nullptr)
            ids[(*count)++] = entry.first;
    return ids;
}

// Every connector is reported as DSI with type id 1. The first mode is marked preferred.
drmModeConnector *connector_record(const DrmSimConnector &c)
{
    auto *conn = alloc_array<drmModeConnector>(1);
    conn->connector_id = c.id;
    conn->encoder_id = c.encoder_id;
    conn->connector_type = DRM_MODE_CONNECTOR_DSI;
    conn->connector_type_id = 1;
    conn->connection = c.connected ? DRM_MODE_CONNECTED : DRM_MODE_DISCONNECTED;
    conn->subpixel = DRM_MODE_SUBPIXEL_UNKNOWN;
    // A disconnected connector reports no modes, as a probe finds none.
    const size_t modes = c.connected ? c.modes.size() : 0;
    conn->modes = alloc_array<drmModeModeInfo>(modes);
    for (size_t i = 0; i < modes; ++i)
        conn->modes[i] = mode_info(c.modes[i], i == 0);
    conn->count_modes = static_cast<int>(modes);
    // No properties are listed for a connector.
    conn->props = alloc_array<uint32_t>(0);
    conn->prop_values = alloc_array<uint64_t>(0);
    conn->encoders = alloc_array<uint32_t>(c.encoders.size());
    for (size_t i = 0; i < c.encoders.size(); ++i)
        conn->encoders[i] = c.encoders[i];
    conn->count_encoders = static_cast<int>(c.encoders.size());
    return conn;
}

// The framebuffer on a CRTC's primary plane.
uint32_t crtc_fb(const SimState &s, uint32_t crtc_id)
{
    // Walks the layout's primary planes in layout order and returns the framebuffer of the first
    // whose shown state targets this CRTC. A plane with no shown state yet is skipped, and 0 means
    // no framebuffer.
    for (const DrmSimPlane &plane : s.layout.planes) {
        auto it = s.planes.find(plane.id);
        if (plane.type == DRM_PLANE_TYPE_PRIMARY && it != s.planes.end() &&
            it->second.crtc_id == crtc_id)
            return it->second.fb_id;
    }
    return 0;
}

} // namespace

// On a refused call the result is null with the call's error. Only framebuffers created through
// this descriptor are listed, and sizes range from 1x1 to the layout's maximum.
extern "C" drmModeResPtr drmModeGetResources(int fd)
{
    DeviceCall call("drmModeGetResources", fd);
    if (call.error() != 0)
        return fail_null<drmModeRes>(call.error());
    SimState &s = call.state();
    auto *res = alloc_array<drmModeRes>(1);
    res->fbs = fb_list(s, fd, &res->count_fbs);
    res->crtcs = id_list(s.layout.crtcs, &res->count_crtcs);
    res->connectors = id_list(s.layout.connectors, &res->count_connectors);
    res->encoders = id_list(s.layout.encoders, &res->count_encoders);
    res->min_width = 1;
    res->min_height = 1;
    res->max_width = s.layout.max_width;
    res->max_height = s.layout.max_height;
    return res;
}

// A null record is ignored; each array is freed before the record itself.
extern "C" void drmModeFreeResources(drmModeResPtr ptr)
{
    if (ptr == nullptr)
        return;
    std::free(ptr->fbs);
    std::free(ptr->crtcs);
    std::free(ptr->connectors);
    std::free(ptr->encoders);
    std::free(ptr);
}

extern "C" drmModeConnectorPtr drmModeGetConnector(int fd, uint32_t connector_id)
{
    DeviceCall call("drmModeGetConnector", fd);
    if (call.error() != 0)
        return fail_null<drmModeConnector>(call.error());
    SimState &s = call.state();
    const DrmSimConnector *c = find_connector(s.layout, connector_id);
    // An id the layout lacks fails with ENOENT.
    return c != nullptr ? connector_record(*c) : fail_null<drmModeConnector>(ENOENT);
}

extern "C" void drmModeFreeConnector(drmModeConnectorPtr ptr)
{
    if (ptr == nullptr)
        return;
    std::free(ptr->modes);
    std::free(ptr->props);
    std::free(ptr->prop_values);
    std::free(ptr->encoders);
    std::free(ptr);
}

extern "C" drmModeEncoderPtr drmModeGetEncoder(int fd, uint32_t encoder_id)
{
    DeviceCall call("drmModeGetEncoder", fd);
    if (call.error() != 0)
        return fail_null<drmModeEncoder>(call.error());
    SimState &s = call.state();
    const DrmSimEncoder *e = find_encoder(s.layout, encoder_id);
    if (e == nullptr)
        return fail_null<drmModeEncoder>(ENOENT);
    auto *enc = alloc_array<drmModeEncoder>(1);
    enc->encoder_id = e->id;
    // Every encoder is reported as DSI.
    enc->encoder_type = DRM_MODE_ENCODER_DSI;
    enc->crtc_id = e->crtc_id;
    enc->possible_crtcs = e->possible_crtcs;
    return enc;
}

extern "C" void drmModeFreeEncoder(drmModeEncoderPtr ptr)
{
    std::free(ptr);
}

extern "C" drmModeCrtcPtr drmModeGetCrtc(int fd, uint32_t crtc_id)
{
    DeviceCall call("drmModeGetCrtc", fd);
    if (call.error() != 0)
        return fail_null<drmModeCrtc>(call.error());
    SimState &s = call.state();
    // The CRTC is found by its position in the layout, which also picks its mode.
    const int index = crtc_index(s.layout, crtc_id);
    if (index < 0)
        return fail_null<drmModeCrtc>(ENOENT);
    const DrmSimCrtc &c = s.layout.crtcs[static_cast<size_t>(index)];
    auto *crtc = alloc_array<drmModeCrtc>(1);
    crtc->crtc_id = c.id;
    crtc->buffer_id = crtc_fb(s, c.id);
    crtc->width = c.mode.width;
    crtc->height = c.mode.height;
    // A zero width or height marks the mode invalid, and the record's mode is then left unset
    // here.
    crtc->mode_valid = c.mode.width != 0 && c.mode.height != 0;
    if (crtc->mode_valid)
        crtc->mode = mode_info(c.mode, true);
    // The gamma table size is fixed at 256.
    crtc->gamma_size = 256;
    return crtc;
}

extern "C" void drmModeFreeCrtc(drmModeCrtcPtr ptr)
{
    std::free(ptr);
}
