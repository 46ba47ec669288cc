// Showing a buffer on a plane, and the black fill of a blanked screen.

#include "scanout_internal.h"

#include <stddef.h>

namespace {

constexpr uint32_t kBlack = 0xff000000; // ARGB8888: opaque, no colour

} // namespace

int scanout_next_index(int index)
{
    return index + 1 > 1 ? 0 : index + 1;
}

int scanout_present(uint32_t plane_id, const struct drm_bo *bo)
{
    const uint32_t width = static_cast<uint32_t>(pdev->fb_width);
    const uint32_t height = static_cast<uint32_t>(pdev->fb_height);
    int ret = drmModeSetPlane(pdev->fd, plane_id, pdev->crtc_id, bo->fb_id, 0, 0, 0, width, height,
                              0, 0, width << 16, height << 16);
    if (ret != 0)
        scanout_fail("drm set plane failed\n");
    return ret;
}

void scanout_show(uint32_t plane_id, const struct drm_bo *bo, const char *caller)
{
    if (pdev == NULL || pdev->screen_on == 0 || bo == NULL)
        return;
    scanout_debug(caller, __LINE__, "Display bo %d(%dx%d) at (%d,%d) %dx%d\n", bo->fb_id,
                  pdev->fb_width, pdev->fb_height, 0, 0, pdev->fb_width, pdev->fb_height);
    scanout_present(plane_id, bo);
}

// Whole rows of the stride, the columns right of the scan-out size included. The
// scan-out size is within the UI buffers (clamped at set-up); the fill still stops at
// the buffer's end for a buffer of any other size.
void scanout_fill_black(void *ptr, uint32_t size, int stride)
{
    if (ptr == NULL || stride <= 0)
        return;
    uint32_t *pixel = static_cast<uint32_t *>(ptr);
    size_t count = static_cast<size_t>(pdev->fb_height) * static_cast<size_t>(stride);
    if (count > size / sizeof(*pixel))
        count = size / sizeof(*pixel);
    for (size_t i = 0; i < count; ++i)
        pixel[i] = kBlack;
}
