// The UI's one font, Montserrat at 16 px, rasterised by FreeType.
#ifndef LV_FONT_H
#define LV_FONT_H

#include "lv_internal.h"

struct Glyph {
    lv_coord_t advance;  // pixels to the next glyph
    lv_coord_t left;     // bitmap offset from the pen
    lv_coord_t top;      // bitmap top above the baseline
    lv_coord_t width;
    lv_coord_t rows;
    std::vector<uint8_t> coverage; // width x rows, 0..255
};

// The glyph of a code point (the font's missing-glyph box when it has none).
// Valid until font_unload.
const Glyph &font_glyph(uint32_t codepoint);
lv_coord_t font_line_height();
lv_coord_t font_base_line(); // pixels from the line's bottom up to the baseline

// Next code point of UTF-8 text; advances *i. Bad bytes count as one char each.
uint32_t utf8_next(const char *txt, size_t *i);

#endif
