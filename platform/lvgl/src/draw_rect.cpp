// Rounded rectangles with anti-aliased corners, and rings made of two of them
// (borders, outlines). Each row is cut into runs: runs of one coverage are
// filled as spans, only the corner runs are worked out pixel by pixel.
#include "draw.h"
#include "style_internal.h"

#include <algorithm>
#include <map>

namespace {

constexpr int supersample = 8;

// Coverage of the pixels of a top-left corner square of radius r: row j,
// column i, 0..255 of the pixel inside the quarter circle centred at (r, r).
std::vector<uint8_t> corner_table_make(lv_coord_t r)
{
    std::vector<uint8_t> table(static_cast<size_t>(r) * static_cast<size_t>(r));
    const int64_t r2 = static_cast<int64_t>(r) * r * supersample * supersample;
    for (lv_coord_t j = 0; j < r; j++) {
        for (lv_coord_t i = 0; i < r; i++) {
            uint8_t &cell = table[static_cast<size_t>(j) * static_cast<size_t>(r) + static_cast<size_t>(i)];
            int64_t far2 = static_cast<int64_t>(r - i) * (r - i) + static_cast<int64_t>(r - j) * (r - j);
            int64_t near2 = static_cast<int64_t>(r - i - 1) * (r - i - 1) + static_cast<int64_t>(r - j - 1) * (r - j - 1);
            if (far2 <= static_cast<int64_t>(r) * r || near2 >= static_cast<int64_t>(r) * r) {
                cell = far2 <= static_cast<int64_t>(r) * r ? 255 : 0;
                continue;
            }
            int inside = 0;
            for (int sy = 0; sy < supersample; sy++) {
                for (int sx = 0; sx < supersample; sx++) {
                    // Sample centres, in 1/(2*supersample) pixel units doubled to stay integral.
                    int64_t dx = (static_cast<int64_t>(r - i) * supersample - sx) * 2 - 1;
                    int64_t dy = (static_cast<int64_t>(r - j) * supersample - sy) * 2 - 1;
                    inside += dx * dx + dy * dy <= r2 * 4 ? 1 : 0;
                }
            }
            cell = static_cast<uint8_t>(inside * 255 / (supersample * supersample));
        }
    }
    return table;
}

// UI thread only; a handful of radii are in use at any time.
const std::vector<uint8_t> &corner_table(lv_coord_t r)
{
    static std::map<lv_coord_t, std::vector<uint8_t>> tables;
    auto it = tables.find(r);
    if (it == tables.end())
        it = tables.emplace(r, corner_table_make(r)).first;
    return it->second;
}

// One rounded rectangle seen on one row.
struct RowShape {
    const RoundRect *rr = nullptr;
    lv_coord_t zone = 0;     // width of the corner run at each end (0: none)
    lv_coord_t corner_j = 0; // row inside the corner square
    const uint8_t *table = nullptr;
    bool active = false;     // the row crosses the rectangle

    RowShape(const RoundRect *r, lv_coord_t y)
    {
        rr = r;
        if (r == nullptr || y < r->area.y1 || y > r->area.y2)
            return;
        active = true;
        lv_coord_t rad = r->radius;
        if (rad <= 0)
            return;
        if (y < r->area.y1 + rad)
            corner_j = y - r->area.y1;
        else if (y > r->area.y2 - rad)
            corner_j = r->area.y2 - y;
        else
            return;
        zone = rad;
        table = corner_table(rad).data() + static_cast<size_t>(corner_j) * static_cast<size_t>(rad);
    }

    bool in_corner_run(lv_coord_t x) const
    {
        return active && zone > 0 &&
               ((x >= rr->area.x1 && x < rr->area.x1 + zone) || (x > rr->area.x2 - zone && x <= rr->area.x2));
    }

    uint32_t coverage(lv_coord_t x) const
    {
        if (!active || x < rr->area.x1 || x > rr->area.x2)
            return 0;
        if (zone == 0)
            return 255;
        if (x < rr->area.x1 + zone)
            return table[x - rr->area.x1];
        if (x > rr->area.x2 - zone)
            return table[rr->area.x2 - x];
        return 255;
    }

    // Where the coverage may change along the row.
    lv_coord_t *add_breaks(lv_coord_t *out) const
    {
        if (!active)
            return out;
        *out++ = rr->area.x1;
        *out++ = rr->area.x1 + zone;
        *out++ = rr->area.x2 - zone + 1;
        *out++ = rr->area.x2 + 1;
        return out;
    }
};

// Insertion sort: at most ten break points a row.
void sort_small(lv_coord_t *begin, lv_coord_t *end)
{
    for (lv_coord_t *i = begin + 1; i < end; i++) {
        lv_coord_t v = *i;
        lv_coord_t *j = i;
        for (; j > begin && *(j - 1) > v; j--)
            *j = *(j - 1);
        *j = v;
    }
}

uint32_t ring_coverage(const RowShape &outer, const RowShape &hole, lv_coord_t x)
{
    uint32_t c = outer.coverage(x);
    if (c == 0)
        return 0;
    uint32_t h = hole.coverage(x);
    return c * (255 - h) / 255;
}

void draw_shape_row(const DrawCtx &ctx, lv_coord_t y, const RowShape &outer, const RowShape &hole,
                    lv_color_t color, lv_opa_t opa)
{
    lv_coord_t x_from = std::max(ctx.clip.x1, outer.rr->area.x1);
    lv_coord_t x_to = std::min(ctx.clip.x2, outer.rr->area.x2) + 1;
    if (x_from >= x_to)
        return;
    lv_coord_t breaks[10] = {x_from, x_to};
    lv_coord_t *end = hole.add_breaks(outer.add_breaks(breaks + 2));
    sort_small(breaks, end);
    const size_t count = static_cast<size_t>(end - breaks);
    uint8_t mask[256];
    for (size_t k = 0; k + 1 < count; k++) {
        lv_coord_t a = std::max(breaks[k], x_from);
        lv_coord_t b = std::min(breaks[k + 1], x_to);
        if (a >= b)
            continue;
        uint32_t *p = draw_px(ctx, a, y);
        if (!outer.in_corner_run(a) && !hole.in_corner_run(a)) {
            uint32_t c = ring_coverage(outer, hole, a);
            if (c == 255)
                blend_span(p, b - a, color, opa, nullptr);
            else if (c > 0)
                blend_span(p, b - a, color, static_cast<lv_opa_t>(c * opa / 255), nullptr);
            continue;
        }
        // Corner runs are at most one radius long; work them in mask chunks.
        for (lv_coord_t x = a; x < b; x += 256) {
            lv_coord_t n = std::min<lv_coord_t>(256, b - x);
            for (lv_coord_t i = 0; i < n; i++)
                mask[i] = static_cast<uint8_t>(ring_coverage(outer, hole, x + i));
            blend_span(p + (x - a), n, color, opa, mask);
        }
    }
}

lv_area_t area_shrink(const lv_area_t &a, lv_coord_t by)
{
    return area_grow(a, -by);
}

} // namespace

lv_coord_t radius_clamp(const lv_area_t &a, lv_coord_t r)
{
    lv_coord_t short_side = std::min(lv_area_get_width(&a), lv_area_get_height(&a));
    return std::max<lv_coord_t>(0, std::min(r, short_side / 2));
}

void draw_round_shape(const DrawCtx &ctx, const RoundRect &outer, const RoundRect *hole, lv_color_t color,
                      lv_opa_t opa)
{
    if (opa <= LV_OPA_MIN)
        return;
    RoundRect o{outer.area, radius_clamp(outer.area, outer.radius)};
    RoundRect h{};
    bool has_hole = hole && hole->area.x1 <= hole->area.x2 && hole->area.y1 <= hole->area.y2;
    if (has_hole)
        h = {hole->area, radius_clamp(hole->area, hole->radius)};
    lv_coord_t y_from = std::max(ctx.clip.y1, o.area.y1);
    lv_coord_t y_to = std::min(ctx.clip.y2, o.area.y2);
    for (lv_coord_t y = y_from; y <= y_to; y++)
        draw_shape_row(ctx, y, RowShape(&o, y), RowShape(has_hole ? &h : nullptr, y), color, opa);
}

bool round_rect_contains(const RoundRect &rr, const lv_area_t *area)
{
    if (!area_is_in(area, &rr.area))
        return false;
    lv_coord_t r = radius_clamp(rr.area, rr.radius);
    if (r == 0)
        return true;
    RoundRect clamped{rr.area, r};
    for (lv_coord_t y : {area->y1, area->y2}) {
        RowShape row(&clamped, y);
        if (row.coverage(area->x1) < 255 || row.coverage(area->x2) < 255)
            return false;
    }
    return true;
}

void draw_part_rect(const DrawCtx &ctx, const lv_obj_t *obj, uint32_t part, const lv_area_t &coords)
{
    lv_coord_t radius = radius_clamp(coords, style_get_num(obj, part, PROP_RADIUS));
    auto bg_opa = static_cast<lv_opa_t>(style_get_num(obj, part, PROP_BG_OPA));
    if (bg_opa > LV_OPA_MIN)
        draw_round_shape(ctx, {coords, radius}, nullptr, style_get_color_filtered(obj, part, PROP_BG_COLOR), bg_opa);

    lv_coord_t bw = style_get_num(obj, part, PROP_BORDER_WIDTH);
    auto border_opa = static_cast<lv_opa_t>(style_get_num(obj, part, PROP_BORDER_OPA));
    if (bw > 0 && border_opa > LV_OPA_MIN) {
        RoundRect hole{area_shrink(coords, bw), std::max<lv_coord_t>(0, radius - bw)};
        draw_round_shape(ctx, {coords, radius}, &hole, style_get_color_filtered(obj, part, PROP_BORDER_COLOR),
                         border_opa);
    }

    lv_coord_t ow = style_get_num(obj, part, PROP_OUTLINE_WIDTH);
    auto outline_opa = static_cast<lv_opa_t>(style_get_num(obj, part, PROP_OUTLINE_OPA));
    if (ow > 0 && outline_opa > LV_OPA_MIN) {
        RoundRect hole{area_grow(coords, style_get_num(obj, part, PROP_OUTLINE_PAD)), radius};
        RoundRect ring{area_grow(hole.area, ow), radius + ow};
        draw_round_shape(ctx, ring, &hole, style_get_color_filtered(obj, part, PROP_OUTLINE_COLOR), outline_opa);
    }
}
