// Pixel blending and area helpers: plain loops over 32-bit pixels. Blending
// follows LVGL 8.2 with a transparent screen: the alpha byte of the draw buffer
// is kept up to date, so the buffer can be laid over a picture afterwards.
#include "draw.h"

#include <algorithm>

namespace {

// `src` over `dst` at `mix` of 255, opaque.
inline uint32_t mix_rgb(uint32_t src, uint32_t dst, uint32_t mix)
{
    lv_color_t s;
    lv_color_t d;
    s.full = src;
    d.full = dst;
    return lv_color_mix(s, d, static_cast<uint8_t>(mix)).full;
}

} // namespace

uint32_t px_blend(uint32_t dst, uint32_t src, uint32_t a)
{
    if (a <= LV_OPA_MIN)
        return dst;
    uint32_t da = dst >> 24;
    if (a >= LV_OPA_MAX || da <= LV_OPA_MIN)
        return (src & 0x00FFFFFFu) | (a << 24);
    if (da >= LV_OPA_MAX)
        return mix_rgb(src, dst, a);
    // Both partly transparent: what shows through of each makes the new alpha,
    // and the colours mix in the share the source has of it.
    uint32_t out_a = 255 - (((255 - a) * (255 - da)) >> 8);
    uint32_t ratio = a * 255 / out_a;
    return (mix_rgb(src, dst, ratio) & 0x00FFFFFFu) | (out_a << 24);
}

void blend_span(uint32_t *p, lv_coord_t n, lv_color_t color, lv_opa_t opa, const uint8_t *mask)
{
    uint32_t src = color.full;
    if (mask == nullptr) {
        if (opa >= LV_OPA_MAX) {
            std::fill(p, p + n, src);
            return;
        }
        for (lv_coord_t i = 0; i < n; i++)
            p[i] = px_blend(p[i], src, opa);
        return;
    }
    for (lv_coord_t i = 0; i < n; i++) {
        uint32_t a = opa >= LV_OPA_MAX ? mask[i] : (mask[i] * uint32_t{opa}) >> 8;
        p[i] = px_blend(p[i], src, a);
    }
}

bool area_intersect(lv_area_t *res, const lv_area_t *a, const lv_area_t *b)
{
    res->x1 = std::max(a->x1, b->x1);
    res->y1 = std::max(a->y1, b->y1);
    res->x2 = std::min(a->x2, b->x2);
    res->y2 = std::min(a->y2, b->y2);
    return res->x1 <= res->x2 && res->y1 <= res->y2;
}

bool area_is_in(const lv_area_t *in, const lv_area_t *holder)
{
    return in->x1 >= holder->x1 && in->y1 >= holder->y1 && in->x2 <= holder->x2 &&
           in->y2 <= holder->y2;
}

bool area_is_on(const lv_area_t *a, const lv_area_t *b)
{
    return a->x1 <= b->x2 && a->x2 >= b->x1 && a->y1 <= b->y2 && a->y2 >= b->y1;
}

uint32_t area_size(const lv_area_t *a)
{
    return static_cast<uint32_t>(lv_area_get_width(a)) *
           static_cast<uint32_t>(lv_area_get_height(a));
}

int area_subtract(const lv_area_t &a, const lv_area_t &hole, lv_area_t out[4])
{
    lv_area_t h;
    if (!area_intersect(&h, &a, &hole)) {
        out[0] = a;
        return 1;
    }
    const lv_area_t candidates[4] = {{a.x1, a.y1, a.x2, h.y1 - 1},
                                     {a.x1, h.y2 + 1, a.x2, a.y2},
                                     {a.x1, h.y1, h.x1 - 1, h.y2},
                                     {h.x2 + 1, h.y1, a.x2, h.y2}};
    int n = 0;
    for (const lv_area_t &c : candidates) {
        if (c.x1 <= c.x2 && c.y1 <= c.y2)
            out[n++] = c;
    }
    return n;
}

lv_area_t area_grow(const lv_area_t &a, lv_coord_t by)
{
    return {a.x1 - by, a.y1 - by, a.x2 + by, a.y2 + by};
}
