// Text: lines split at '\n', glyphs placed on the baseline, blended by their
// anti-aliased coverage.
#include "draw.h"
#include "font.h"

#include <algorithm>

namespace {

void draw_glyph(const DrawCtx &ctx, lv_coord_t pen_x, lv_coord_t baseline, const Glyph &g, lv_color_t color,
                lv_opa_t opa)
{
    lv_area_t box = {pen_x + g.left, baseline - g.top, pen_x + g.left + g.width - 1, baseline - g.top + g.rows - 1};
    lv_area_t a;
    if (g.width == 0 || !area_intersect(&a, &ctx.clip, &box))
        return;
    lv_coord_t n = lv_area_get_width(&a);
    for (lv_coord_t y = a.y1; y <= a.y2; y++) {
        const uint8_t *mask = g.coverage.data() + static_cast<size_t>(y - box.y1) * static_cast<size_t>(g.width) +
                              (a.x1 - box.x1);
        blend_span(draw_px(ctx, a.x1, y), n, color, opa, mask);
    }
}

} // namespace

void text_size(const char *txt, lv_point_t *size)
{
    lv_coord_t line_w = 0;
    size->x = 0;
    size->y = font_line_height();
    for (size_t i = 0; txt[i] != '\0';) {
        uint32_t cp = utf8_next(txt, &i);
        if (cp == '\n') {
            size->y += font_line_height();
            line_w = 0;
            continue;
        }
        line_w += font_glyph(cp).advance;
        size->x = std::max(size->x, line_w);
    }
}

void draw_text(const DrawCtx &ctx, lv_coord_t x, lv_coord_t y, const char *txt, lv_color_t color, lv_opa_t opa)
{
    if (opa <= LV_OPA_MIN)
        return;
    lv_coord_t line_h = font_line_height();
    lv_coord_t baseline = y + line_h - font_base_line();
    lv_coord_t pen = x;
    for (size_t i = 0; txt[i] != '\0';) {
        uint32_t cp = utf8_next(txt, &i);
        if (cp == '\n') {
            baseline += line_h;
            pen = x;
            continue;
        }
        const Glyph &g = font_glyph(cp);
        draw_glyph(ctx, pen, baseline, g, color, opa);
        pen += g.advance;
    }
}
