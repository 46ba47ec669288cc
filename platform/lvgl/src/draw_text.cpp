// Text: lines split at '\n', glyphs placed on the baseline, blended by their
// anti-aliased coverage; each glyph's advance is kerned against the next.
#include "draw.h"
#include "font.h"

#include <algorithm>

namespace {

// Code points of UTF-8 text with the one that follows each (0 at a line's end).
class TextCursor {
  public:
    // The constructor reads the first code point ahead, so next_ always holds what take will
    // return, and 0 there means the text is used up.
    explicit TextCursor(const char *txt) : txt_(txt) { next_ = read(); }

    bool done() const { return next_ == 0; }
    // Returns the code point read ahead and reads one more; the following one is reported as 0
    // before a '\n', so kerning never pairs across a line break. For "A\nB", take gives 'A' with
    // 0, then '\n' with 'B', then 'B' with 0.
    uint32_t take(uint32_t *following)
    {
        uint32_t cp = next_;
        next_ = read();
        *following = next_ == '\n' ? 0 : next_;
        return cp;
    }

  private:
    // At the terminating NUL it returns 0 without moving pos_, so further calls stay at the end.
    uint32_t read() { return txt_[pos_] == '\0' ? 0 : utf8_next(txt_, &pos_); }

    const char *txt_;
    size_t pos_ = 0;
    uint32_t next_ = 0;
};

void draw_glyph(const DrawCtx &ctx, lv_coord_t pen_x, lv_coord_t baseline, const Glyph &g,
                lv_color_t color, lv_opa_t opa)
{
    // With pen 10, baseline 20, left 1, top 12, width 8 and rows 12, the box spans x 11..18 and y
    // 8..19.
    lv_area_t box = {pen_x + g.left, baseline - g.top, pen_x + g.left + g.width - 1,
                     baseline - g.top + g.rows - 1};
    lv_area_t a;
    // area_intersect leaves in `a` the part of the box inside the clip; glyphs without a bitmap
    // and boxes wholly outside the clip draw nothing.
    if (g.width == 0 || !area_intersect(&a, &ctx.clip, &box))
        return;
    lv_coord_t n = lv_area_get_width(&a);
    for (lv_coord_t y = a.y1; y <= a.y2; y++) {
        // Coverage rows are `width` bytes apart; the offset skips the rows and columns clipped off
        // at the top and left, so mask[0] lines up with pixel a.x1.
        const uint8_t *mask = g.coverage.data() +
                              static_cast<size_t>(y - box.y1) * static_cast<size_t>(g.width) +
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
    // Height starts at one line and grows by one per '\n', so empty text measures 0 wide and one
    // line high.
    for (TextCursor cur(txt); !cur.done();) {
        uint32_t next = 0;
        uint32_t cp = cur.take(&next);
        if (cp == '\n') {
            size->y += font_line_height();
            line_w = 0;
            continue;
        }
        // Uses the same kerned, per-glyph rounded advances as draw_text, so measured and drawn
        // widths agree.
        line_w += font_advance(cp, next);
        size->x = std::max(size->x, line_w);
    }
}

void draw_text(const DrawCtx &ctx, lv_coord_t x, lv_coord_t y, const char *txt, lv_color_t color,
               lv_opa_t opa)
{
    if (opa <= LV_OPA_MIN)
        return;
    lv_coord_t line_h = font_line_height();
    // The first baseline sits font_base_line pixels above the first line's bottom: with 18 px
    // lines and a base line of 3, y = 0 gives a baseline at 15.
    lv_coord_t baseline = y + line_h - font_base_line();
    lv_coord_t pen = x;
    for (TextCursor cur(txt); !cur.done();) {
        uint32_t next = 0;
        uint32_t cp = cur.take(&next);
        if (cp == '\n') {
            baseline += line_h;
            pen = x;
            continue;
        }
        draw_glyph(ctx, pen, baseline, font_glyph(cp), color, opa);
        // The pen moves by the advance kerned against the following code point, which TextCursor
        // reports as 0 at a line's end.
        pen += font_advance(cp, next);
    }
}
