// Image blitting: true-colour pixels are B, G, R, A words like the buffer's.
#include "draw.h"

#include <cstring>

static inline uint32_t img_px(const uint8_t *p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof(v)); // the pixels need not be word-aligned
    return v;
}

void draw_image(const DrawCtx &ctx, lv_coord_t x, lv_coord_t y, const lv_img_dsc_t *img)
{
    lv_coord_t w = static_cast<lv_coord_t>(img->header.w);
    lv_coord_t h = static_cast<lv_coord_t>(img->header.h);
    bool alpha = img->header.cf == LV_IMG_CF_TRUE_COLOR_ALPHA;
    if ((!alpha && img->header.cf != LV_IMG_CF_TRUE_COLOR) || img->data == nullptr)
        return;
    // Never read past the pixels the descriptor says it has.
    if (img->data_size < static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 4)
        return;
    lv_area_t shown = {x, y, x + w - 1, y + h - 1};
    lv_area_t a;
    if (!area_intersect(&a, &ctx.clip, &shown))
        return;
    lv_coord_t n = lv_area_get_width(&a);
    for (lv_coord_t row = a.y1; row <= a.y2; row++) {
        const uint8_t *s =
            img->data + (static_cast<size_t>(row - y) * static_cast<size_t>(w) + (a.x1 - x)) * 4;
        uint32_t *d = draw_px(ctx, a.x1, row);
        if (!alpha) {
            for (lv_coord_t i = 0; i < n; i++)
                d[i] = img_px(s + i * 4) | 0xFF000000u;
            continue;
        }
        for (lv_coord_t i = 0; i < n; i++) {
            uint32_t px = img_px(s + i * 4);
            uint32_t pa = px >> 24;
            if (pa != 0)
                d[i] = px_blend(d[i], px, pa);
        }
    }
}
