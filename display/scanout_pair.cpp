// What the UI and the video API share: the double-buffer rule and the queries on the
// current buffer of a pair.

#include "scanout_internal.h"

#include <stddef.h>

struct drm_bo *scanout_pair_next(struct drm_bo *const pair[2], int *index)
{
    if (pdev == NULL)
        return NULL;
    if (pdev->screen_on != 0)
        *index = scanout_next_index(*index);
    return pair[*index];
}

void scanout_pair_buff(const struct drm_bo *current, char **buff)
{
    if (current != NULL)
        *buff = static_cast<char *>(current->ptr);
}

int scanout_pair_info(const struct drm_bo *current, struct drm_bo *bo, int *width, int *height)
{
    if (current != NULL) {
        *bo = *current;
        *width = pdev->fb_width;
        *height = pdev->fb_height;
    }
    return 0;
}

int scanout_pair_stride(const struct drm_bo *current)
{
    return current != NULL ? static_cast<int>(current->pitch / 4) : 0;
}
