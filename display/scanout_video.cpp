// The display API of the video buffers, twin of the UI one on video_bo, video_index
// and video_plane_id. Set-up creates no video buffers, so until a client has them
// these calls find none and do nothing.

#include "scanout_internal.h"

#include <stddef.h>

namespace {

struct drm_bo *current_video_bo(void)
{
    return pdev != NULL ? pdev->video_bo[pdev->video_index] : NULL;
}

} // namespace

struct drm_bo *getdrmvideodisp(void)
{
    return pdev != NULL ? scanout_pair_next(pdev->video_bo, &pdev->video_index) : NULL;
}

void getdrmvideodispbuff(char **buff)
{
    scanout_pair_buff(current_video_bo(), buff);
}

int getdrmvideodispinfo(struct drm_bo *bo, int *width, int *height)
{
    return scanout_pair_info(current_video_bo(), bo, width, height);
}

void setdrmvideodisp(struct drm_bo *bo)
{
    if (pdev != NULL)
        scanout_show(pdev->video_plane_id, bo, __func__);
}

int getdrmvideowstride(void)
{
    return scanout_pair_stride(current_video_bo());
}

// While the screen is off the index stays, so one buffer is filled twice and nothing
// is shown.
void drmvideodispblack(void)
{
    if (pdev == NULL || pdev->video_bo[0] == NULL || pdev->video_bo[1] == NULL)
        return;
    const int stride = getdrmvideowstride();
    for (int i = 0; i < 2; ++i) {
        struct drm_bo *bo = getdrmvideodisp();
        char *buff = NULL;
        getdrmvideodispbuff(&buff);
        scanout_fill_black(buff, bo->size, stride);
        setdrmvideodisp(bo);
    }
}
