// The display API of the UI buffers. Every call needs an open device; without one the
// queries write nothing and return 0 or NULL rather than touch a missing record.

#include "scanout_internal.h"

#include <stddef.h>

namespace {

struct drm_bo *current_ui_bo(void)
{
    return pdev != NULL ? pdev->ui_bo[pdev->ui_index] : NULL;
}

} // namespace

void getdrmresolve(int *width, int *height)
{
    if (pdev == NULL)
        return;
    *width = pdev->fb_width;
    *height = pdev->fb_height;
}

int getdrmwstride(void)
{
    return scanout_pair_stride(current_ui_bo());
}

void getdrmdispbpp(int *bpp)
{
    if (pdev != NULL)
        *bpp = pdev->bpp;
}

int getdrmrot(void)
{
    return pdev != NULL ? pdev->rot : 0;
}

// While the screen is on, the buffer handed out is never the one on the plane.
struct drm_bo *getdrmdisp(void)
{
    return pdev != NULL ? scanout_pair_next(pdev->ui_bo, &pdev->ui_index) : NULL;
}

void getdrmdispbuff(char **buff)
{
    scanout_pair_buff(current_ui_bo(), buff);
}

int getdrmdispinfo(struct drm_bo *bo, int *width, int *height)
{
    return scanout_pair_info(current_ui_bo(), bo, width, height);
}

void setdrmdisp(struct drm_bo *bo)
{
    if (pdev != NULL)
        scanout_show(pdev->plane_id, bo, __func__);
}

// The black buffer is the one after the current: the current one keeps what the client
// drew, for drm_screen_on to show again.
int drm_screen_off(void)
{
    if (pdev == NULL)
        return 0;
    if (pdev->screen_on == 0)
        return -1;
    pdev->screen_on = 0;
    struct drm_bo *black = pdev->ui_bo[scanout_next_index(pdev->ui_index)];
    scanout_fill_black(black->ptr, black->size, getdrmwstride());
    scanout_present(pdev->plane_id, black);
    return 0;
}

int drm_screen_on(void)
{
    if (pdev == NULL)
        return 0;
    if (pdev->screen_on != 0)
        return -1;
    scanout_present(pdev->plane_id, current_ui_bo());
    pdev->screen_on = 1;
    return 0;
}

int drm_invalide(void)
{
    return pdev != NULL && pdev->invalid != 0 ? 1 : 0;
}
