// The UI's one font: Montserrat Medium at 16 px, laid out as LVGL 8's built-in
// Montserrat 16: 18 px lines, 4-bit glyph coverage, advances kept in 1/16 px
// and rounded per glyph after kerning.
#ifndef LV_FONT_H
#define LV_FONT_H

#include "lv_internal.h"

struct Glyph {
    uint32_t index;    // glyph id in the face (0: the font has none)
    int32_t advance16; // advance to the next glyph in 1/16 px, before kerning
    lv_coord_t left;   // bitmap offset from the pen
    lv_coord_t top;    // bitmap top above the baseline
    lv_coord_t width;
    lv_coord_t rows;
    std::vector<uint8_t> coverage; // width x rows, 0..255 in sixteen steps
};

// The glyph of a code point (the font's missing-glyph box when it has none).
// Valid until font_unload.
const Glyph &font_glyph(uint32_t codepoint);
// Whole pixels from the pen at `codepoint` to the pen of `next` (0: nothing
// follows), kerning included.
lv_coord_t font_advance(uint32_t codepoint, uint32_t next);
lv_coord_t font_line_height();
lv_coord_t font_base_line(); // pixels from the line's bottom up to the baseline

// Next code point of UTF-8 text; advances *i. Bad bytes count as one char each.
uint32_t utf8_next(const char *txt, size_t *i);

#endif
