// Plane types, the choice of the primary plane (and of a video plane), and the
// primary plane's stacking order.

#include "scanout_internal.h"

#include <stddef.h>
#include <string.h>

namespace {

// The plane's "type" property (the last one, if several), 0 without one; `caller`
// names the debug line.
int plane_type(struct drm_dev *dev, uint32_t plane_id, const char *caller)
{
    drmModeObjectProperties *props =
        drmModeObjectGetProperties(dev->fd, plane_id, DRM_MODE_OBJECT_PLANE);
    if (props == NULL)
        return -1;
    int type = 0;
    for (uint32_t i = 0; i < props->count_props; ++i) {
        drmModePropertyRes *prop = drmModeGetProperty(dev->fd, props->props[i]);
        if (prop == NULL)
            continue;
        if (strcmp(prop->name, "type") == 0)
            type = static_cast<int>(static_cast<uint32_t>(props->prop_values[i]));
        drmModeFreeProperty(prop);
    }
    drmModeFreeObjectProperties(props);
    scanout_debug(caller, __LINE__, "Plane: %d, type: %d\n", plane_id, type);
    return type;
}

bool crtc_bit_set(uint32_t possible_crtcs, int crtc_index)
{
    return crtc_index >= 0 && crtc_index < 32 && (possible_crtcs & (1u << crtc_index)) != 0;
}

// The plane when it is of the wanted kind and can drive the CRTC at `crtc_index`.
drmModePlane *plane_candidate(struct drm_dev *dev, uint32_t plane_id, int crtc_index,
                              int (*is_kind)(struct drm_dev *, uint32_t), const char *caller)
{
    drmModePlane *plane = drmModeGetPlane(dev->fd, plane_id);
    if (plane == NULL)
        return NULL;
    scanout_debug(caller, __LINE__, "Check plane: %d, possible_crtcs: %x\n", plane_id,
                  plane->possible_crtcs);
    if (is_kind(dev, plane_id) && crtc_bit_set(plane->possible_crtcs, crtc_index))
        return plane;
    drmModeFreePlane(plane);
    return NULL;
}

int crtc_index_of(struct drm_dev *dev, uint32_t crtc_id)
{
    for (int i = 0; i < dev->res->count_crtcs; ++i)
        if (dev->res->crtcs[i] == crtc_id)
            return i;
    return -1;
}

// The first plane in the device's list that `get` accepts for the CRTC.
drmModePlane *first_plane(struct drm_dev *dev, drmModeCrtc *crtc,
                          drmModePlane *(*get)(struct drm_dev *, uint32_t, int))
{
    const int index = crtc_index_of(dev, crtc->crtc_id);
    if (index < 0)
        return NULL;
    drmModePlaneRes *planes = drmModeGetPlaneResources(dev->fd);
    if (planes == NULL)
        return NULL;
    drmModePlane *plane = NULL;
    for (uint32_t i = 0; plane == NULL && i < planes->count_planes; ++i)
        plane = get(dev, planes->planes[i], index);
    drmModeFreePlaneResources(planes);
    return plane;
}

// The stacking property, upper case, as the board's driver names it.
uint32_t zpos_prop_id(struct drm_dev *dev, const drmModeObjectProperties *props)
{
    for (uint32_t i = 0; i < props->count_props; ++i) {
        drmModePropertyRes *prop = drmModeGetProperty(dev->fd, props->props[i]);
        if (prop == NULL)
            continue;
        const bool found = strcmp(prop->name, "ZPOS") == 0;
        const uint32_t id = prop->prop_id;
        drmModeFreeProperty(prop);
        if (found)
            return id;
    }
    return 0;
}

} // namespace

int drm_plane_is_primary(struct drm_dev *dev, uint32_t plane_id)
{
    return plane_type(dev, plane_id, __func__) == DRM_PLANE_TYPE_PRIMARY;
}

int drm_plane_is_overlay(struct drm_dev *dev, uint32_t plane_id)
{
    return plane_type(dev, plane_id, __func__) == DRM_PLANE_TYPE_OVERLAY;
}

drmModePlane *drm_get_plane(struct drm_dev *dev, uint32_t plane_id, int crtc_index)
{
    return plane_candidate(dev, plane_id, crtc_index, drm_plane_is_primary, __func__);
}

drmModePlane *drm_get_video_plane(struct drm_dev *dev, uint32_t plane_id, int crtc_index)
{
    return plane_candidate(dev, plane_id, crtc_index, drm_plane_is_overlay, __func__);
}

drmModePlane *drm_find_best_plane(struct drm_dev *dev, drmModeCrtc *crtc)
{
    return first_plane(dev, crtc, drm_get_plane);
}

drmModePlane *drm_find_video_plane(struct drm_dev *dev, drmModeCrtc *crtc)
{
    return first_plane(dev, crtc, drm_get_video_plane);
}

// Needs the atomic capability; a kernel that refuses it keeps its stacking order.
void configure_plane_zpos(struct drm_dev *dev, int plane_id, uint64_t zpos)
{
    if (plane_id < 1)
        return;
    if (drmSetClientCap(dev->fd, DRM_CLIENT_CAP_ATOMIC, 1) != 0)
        return;
    const uint32_t id = static_cast<uint32_t>(plane_id);
    drmModeObjectProperties *props = drmModeObjectGetProperties(dev->fd, id, DRM_MODE_OBJECT_PLANE);
    if (props == NULL)
        return;
    const uint32_t prop_id = zpos_prop_id(dev, props);
    if (prop_id != 0)
        drmModeObjectSetProperty(dev->fd, id, DRM_MODE_OBJECT_PLANE, prop_id, zpos);
    drmModeFreeObjectProperties(props);
}
