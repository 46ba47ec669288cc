// Choice of connector, mode and CRTC. The configuration names a preference; where it
// names nothing usable, the device's own order decides.

#include "scanout_internal.h"

#include <stddef.h>

namespace {

// Used when the mode file gives no size, since drm_get_preferred_mode then leaves both values
// untouched.
constexpr int kDefaultModeWidth = 1920;
constexpr int kDefaultModeHeight = 1080;

// Bit n of a possible-CRTCs mask stands for the CRTC at index n of the resources.
uint32_t all_possible_crtcs(struct drm_dev *dev)
{
    // The union over every readable encoder; an encoder that cannot be read is skipped.
    uint32_t mask = 0;
    for (int i = 0; i < dev->res->count_encoders; ++i) {
        drmModeEncoder *enc = drmModeGetEncoder(dev->fd, dev->res->encoders[i]);
        if (enc == NULL)
            continue;
        mask |= enc->possible_crtcs;
        drmModeFreeEncoder(enc);
    }
    return mask;
}

// Index of the lowest set bit: 0x6 gives 1. The mask must be non-zero, which drm_find_best_crtc
// checks first.
int lowest_bit(uint32_t mask)
{
    int index = 0;
    while ((mask & 1u) == 0) {
        mask >>= 1;
        ++index;
    }
    return index;
}

} // namespace

drmModeConnector *drm_get_connector(struct drm_dev *dev, uint32_t connector_id)
{
    drmModeConnector *conn = drmModeGetConnector(dev->fd, connector_id);
    if (conn == NULL)
        return NULL;
    const bool connected = conn->connection == DRM_MODE_CONNECTED;
    SCANOUT_DEBUG("Connector id: %d, %sconnected, modes: %d\n", connector_id,
                  connected ? "" : "dis", conn->count_modes);
    // Only a connected connector with at least one mode is kept; any other is freed here.
    if (connected && conn->count_modes != 0)
        return conn;
    drmModeFreeConnector(conn);
    return NULL;
}

drmModeConnector *drm_find_best_connector(struct drm_dev *dev)
{
    const int preferred = drm_get_preferred_connector();
    SCANOUT_DEBUG("Preferred connector id: %d\n", preferred);
    // A missing file gives -1, passed on as the id 0xffffffff. Whenever this lookup returns NULL,
    // the device's connectors are tried in order.
    drmModeConnector *conn = drm_get_connector(dev, static_cast<uint32_t>(preferred));
    for (int i = 0; conn == NULL && i < dev->res->count_connectors; ++i)
        conn = drm_get_connector(dev, dev->res->connectors[i]);
    return conn;
}

drmModeModeInfo *drm_find_best_mode(struct drm_dev *dev, drmModeConnector *conn)
{
    if (dev == NULL || conn == NULL || conn->count_modes <= 0)
        return NULL;
    int width = kDefaultModeWidth;
    int height = kDefaultModeHeight;
    drm_get_preferred_mode(&width, &height);
    SCANOUT_DEBUG("Preferred mode: %dx%d\n", width, height);
    for (int i = 0; i < conn->count_modes; ++i) {
        drmModeModeInfo *mode = &conn->modes[i];
        SCANOUT_DEBUG("Check mode: %dx%d\n", mode->hdisplay, mode->vdisplay);
        // The first exact match wins, else the first listed mode. With 1280x720 configured and
        // modes 1920x1080 then 1280x720, the second is returned.
        if (mode->hdisplay == width && mode->vdisplay == height)
            return mode;
    }
    return &conn->modes[0];
}

drmModeCrtc *drm_find_best_crtc(struct drm_dev *dev, drmModeConnector *conn)
{
    drmModeEncoder *enc = drmModeGetEncoder(dev->fd, conn->encoder_id);
    // The CRTC that the connector's encoder currently drives is tried first; no readable encoder
    // gives 0.
    const uint32_t preferred = enc != NULL ? enc->crtc_id : 0;
    drmModeFreeEncoder(enc);
    SCANOUT_DEBUG("Preferred crtc: %d\n", preferred);
    drmModeCrtc *crtc = drmModeGetCrtc(dev->fd, preferred);
    if (crtc != NULL)
        return crtc;

    const uint32_t mask = all_possible_crtcs(dev);
    SCANOUT_DEBUG("Possible crtcs: %x\n", mask);
    if (mask == 0)
        return NULL;
    // Mask 0x6 picks index 1, that is res->crtcs[1]; an index past the CRTC list gives NULL.
    const int index = lowest_bit(mask);
    if (index >= dev->res->count_crtcs)
        return NULL;
    return drmModeGetCrtc(dev->fd, dev->res->crtcs[index]);
}
