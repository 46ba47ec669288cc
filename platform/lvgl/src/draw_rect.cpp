// Rounded rectangles with anti-aliased corners, and rings made of two of them
// (borders, outlines). Each row is cut into runs: runs of one coverage are
// filled as spans, only the corner runs are worked out pixel by pixel.
#include "draw.h"
#include "style_internal.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace {

// Corners are anti-aliased as LVGL 8 does it: the circle is traced at four
// times the radius with the midpoint algorithm, a pixel's coverage is the
// share of its 4 x 4 sub-pixels inside (so it moves in sixteenths), and one
// octant is worked out and mirrored into the other.
constexpr lv_coord_t sub = 4;

// Sub-columns inside the circle on each sub-row, both counted from the centre.
std::vector<lv_coord_t> circle_rows_4x(lv_coord_t r)
{
    const lv_coord_t big = sub * r;
    std::vector<lv_coord_t> inside(static_cast<size_t>(big), 0);
    auto mark = [&](lv_coord_t row, lv_coord_t extent) {
        if (row < big)
            inside[static_cast<size_t>(row)] = std::max(inside[static_cast<size_t>(row)], extent);
    };
    lv_coord_t x = big;
    lv_coord_t y = 0;
    lv_coord_t err = 1 - big;
    while (y <= x) { // one octant, mirrored into the other
        mark(y, x);
        mark(x, y);
        if (err <= 0) {
            err += 2 * y + 3;
        } else {
            err += 2 * (y - x) + 5;
            x--;
        }
        y++;
    }
    return inside;
}

// Coverage of the pixels of a top-left corner square of radius r: row j,
// column i, 0..255 of the pixel inside the quarter circle centred at (r, r).
std::vector<uint8_t> corner_table_make(lv_coord_t r)
{
    std::vector<uint8_t> table(static_cast<size_t>(r) * static_cast<size_t>(r));
    auto cell = [&](lv_coord_t from_centre_x, lv_coord_t from_centre_y) -> uint8_t & {
        return table[static_cast<size_t>(r - 1 - from_centre_y) * static_cast<size_t>(r) +
                     static_cast<size_t>(r - 1 - from_centre_x)];
    };
    std::vector<lv_coord_t> inside = circle_rows_4x(r);
    // Pixels on and below the diagonal, where each sub-row meets the circle once.
    for (lv_coord_t pj = 0; pj < r; pj++) {
        for (lv_coord_t pi = pj; pi < r; pi++) {
            lv_coord_t count = 0;
            for (lv_coord_t v = sub * pj; v < sub * (pj + 1); v++)
                count += std::clamp<lv_coord_t>(inside[static_cast<size_t>(v)] - sub * pi, 0, sub);
            cell(pi, pj) = static_cast<uint8_t>(count * 255 / (sub * sub));
            cell(pj, pi) = cell(pi, pj);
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
    bool active = false; // the row crosses the rectangle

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
               ((x >= rr->area.x1 && x < rr->area.x1 + zone) ||
                (x > rr->area.x2 - zone && x <= rr->area.x2));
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

void draw_round_shape(const DrawCtx &ctx, const RoundRect &outer, const RoundRect *hole,
                      lv_color_t color, lv_opa_t opa)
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
    draw_part_shadow(ctx, obj, part, coords);

    auto bg_opa = static_cast<lv_opa_t>(style_get_num(obj, part, PROP_BG_OPA));
    if (bg_opa > LV_OPA_MIN)
        draw_round_shape(ctx, {coords, radius}, nullptr,
                         style_get_color_filtered(obj, part, PROP_BG_COLOR), bg_opa);

    lv_coord_t bw = style_get_num(obj, part, PROP_BORDER_WIDTH);
    auto border_opa = static_cast<lv_opa_t>(style_get_num(obj, part, PROP_BORDER_OPA));
    if (bw > 0 && border_opa > LV_OPA_MIN) {
        RoundRect hole{area_shrink(coords, bw), std::max<lv_coord_t>(0, radius - bw)};
        draw_round_shape(ctx, {coords, radius}, &hole,
                         style_get_color_filtered(obj, part, PROP_BORDER_COLOR), border_opa);
    }

    lv_coord_t ow = style_get_num(obj, part, PROP_OUTLINE_WIDTH);
    auto outline_opa = static_cast<lv_opa_t>(style_get_num(obj, part, PROP_OUTLINE_OPA));
    if (ow > 0 && outline_opa > LV_OPA_MIN) {
        // LVGL 8 lays the outline one pixel nearer the body than its padding
        // says, so that with no padding no background shows between them.
        lv_coord_t pad = style_get_num(obj, part, PROP_OUTLINE_PAD) - 1;
        RoundRect hole{area_grow(coords, pad), radius};
        RoundRect ring{area_grow(hole.area, ow), radius + ow};
        draw_round_shape(ctx, ring, &hole, style_get_color_filtered(obj, part, PROP_OUTLINE_COLOR),
                         outline_opa);
    }
}

// The theme's shadows are at most 3 px wide at the panel's density, and LVGL 8
// blurs a shadow in two passes of half its width, which leaves one that narrow
// unblurred: the body's rounded rectangle, moved down by the offset, drawn
// under the body at the shadow's opacity.
void draw_part_shadow(const DrawCtx &ctx, const lv_obj_t *obj, uint32_t part,
                      const lv_area_t &coords)
{
    auto opa = static_cast<lv_opa_t>(style_get_num(obj, part, PROP_SHADOW_OPA));
    if (style_get_num(obj, part, PROP_SHADOW_WIDTH) <= 0 || opa <= LV_OPA_MIN)
        return;
    lv_coord_t ofs_y = style_get_num(obj, part, PROP_SHADOW_OFS_Y);
    RoundRect shadow{{coords.x1, coords.y1 + ofs_y, coords.x2, coords.y2 + ofs_y},
                     style_get_num(obj, part, PROP_RADIUS)};
    lv_color_t color = style_get_color_filtered(obj, part, PROP_SHADOW_COLOR);
    if (style_get_num(obj, part, PROP_BG_OPA) < LV_OPA_MAX) {
        draw_round_shape(ctx, shadow, nullptr, color, opa);
        return;
    }
    // An opaque body overwrites the shadow between its rounded corners: leave
    // that out and draw the rest.
    lv_coord_t r = radius_clamp(coords, shadow.radius);
    lv_area_t hidden = {coords.x1 + r, coords.y1, coords.x2 - r, coords.y2};
    lv_area_t pieces[4];
    for (int i = 0, n = area_subtract(ctx.clip, hidden, pieces); i < n; i++) {
        DrawCtx piece = ctx;
        piece.clip = pieces[i];
        draw_round_shape(piece, shadow, nullptr, color, opa);
    }
}

lv_coord_t shadow_ext_size(const lv_obj_t *obj, uint32_t part)
{
    if (style_get_num(obj, part, PROP_SHADOW_WIDTH) <= 0 ||
        style_get_num(obj, part, PROP_SHADOW_OPA) <= LV_OPA_MIN)
        return 0;
    return std::abs(style_get_num(obj, part, PROP_SHADOW_OFS_Y));
}
