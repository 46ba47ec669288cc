// Pixel blending and area helpers: plain loops over 32-bit pixels.
#include "draw.h"

#include <algorithm>

namespace {

inline uint32_t div255(uint32_t x)
{
    return (x + 128 + ((x + 128) >> 8)) >> 8;
}

inline uint32_t mix_channel(uint32_t s, uint32_t d, uint32_t a)
{
    return div255(s * a + d * (255 - a));
}

} // namespace

uint32_t px_blend(uint32_t dst, uint32_t src, uint32_t a)
{
    if (a >= 255)
        return src;
    if (a == 0)
        return dst;
    uint32_t da = dst >> 24;
    if (da == 255) {
        uint32_t r = mix_channel((src >> 16) & 0xFF, (dst >> 16) & 0xFF, a);
        uint32_t g = mix_channel((src >> 8) & 0xFF, (dst >> 8) & 0xFF, a);
        uint32_t b = mix_channel(src & 0xFF, dst & 0xFF, a);
        return 0xFF000000u | (r << 16) | (g << 8) | b;
    }
    if (da == 0)
        return (src & 0x00FFFFFFu) | (a << 24);
    // Over a partly transparent pixel: weight the old colour by what shows through.
    uint32_t dw = div255(da * (255 - a));
    uint32_t out_a = a + dw;
    uint32_t out = out_a << 24;
    for (int shift = 0; shift <= 16; shift += 8) {
        uint32_t c = (((src >> shift) & 0xFF) * a + ((dst >> shift) & 0xFF) * dw + out_a / 2) / out_a;
        out |= c << shift;
    }
    return out;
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
        uint32_t a = opa >= LV_OPA_MAX ? mask[i] : div255(mask[i] * opa);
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
    return in->x1 >= holder->x1 && in->y1 >= holder->y1 && in->x2 <= holder->x2 && in->y2 <= holder->y2;
}

bool area_is_on(const lv_area_t *a, const lv_area_t *b)
{
    return a->x1 <= b->x2 && a->x2 >= b->x1 && a->y1 <= b->y2 && a->y2 >= b->y1;
}

uint32_t area_size(const lv_area_t *a)
{
    return static_cast<uint32_t>(lv_area_get_width(a)) * static_cast<uint32_t>(lv_area_get_height(a));
}

lv_area_t area_grow(const lv_area_t &a, lv_coord_t by)
{
    return {a.x1 - by, a.y1 - by, a.x2 + by, a.y2 + by};
}
