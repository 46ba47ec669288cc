// The scan-out size: the rectangle of the UI buffers shown on the plane.

#include "scanout_internal.h"

#include <stddef.h>

namespace {

// Narrows the size to a connector's best mode when the size is wider or taller; both
// values are taken together.
void fit_connector(struct drm_dev *dev, uint32_t connector_id)
{
    drmModeConnector *conn = drm_get_connector(dev, connector_id);
    if (conn == NULL)
        return;
    const drmModeModeInfo *mode = drm_find_best_mode(dev, conn);
    if (mode != NULL) {
        SCANOUT_DEBUG_AS("drm_setup_fb_mode", "Best mode for connector(%d): %dx%d\n", connector_id,
                         mode->hdisplay, mode->vdisplay);
        if (dev->fb_width > mode->hdisplay || dev->fb_height > mode->vdisplay) {
            dev->fb_width = mode->hdisplay;
            dev->fb_height = mode->vdisplay;
        }
    }
    drmModeFreeConnector(conn);
}

int within_mode(int value, int mode_value)
{
    return value < 1 || value > mode_value ? mode_value : value;
}

} // namespace

void drm_setup_fb_mode(struct drm_dev *dev)
{
    if (dev->fb_width != 0 && dev->fb_height != 0)
        return;
    int width = 0;
    int height = 0;
    if (drm_get_preferred_fb_mode(&width, &height) == 0) {
        SCANOUT_DEBUG("Preferred fb mode: %dx%d\n", width, height);
        dev->fb_width = width;
        dev->fb_height = height;
        return;
    }
    dev->fb_width = dev->mode_width;
    dev->fb_height = dev->mode_height;
    for (int i = 0; i < dev->res->count_connectors; ++i)
        fit_connector(dev, dev->res->connectors[i]);
}

// The UI buffers have the mode's size, and the display API fills and shows
// fb_width x fb_height of them: a larger (or non-positive) value from
// LVGL_DRM_FB_MODE or from another connector's mode would run past the buffer.
void drm_clamp_fb_mode(struct drm_dev *dev)
{
    dev->fb_width = within_mode(dev->fb_width, dev->mode_width);
    dev->fb_height = within_mode(dev->fb_height, dev->mode_height);
}
