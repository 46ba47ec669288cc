// The Material palette LVGL names its colours after.
#include "lv_internal.h"

namespace {

constexpr uint32_t palette_main_rgb[_LV_PALETTE_LAST] = {
    0xF44336, 0xE91E63, 0x9C27B0, 0x673AB7, 0x3F51B5, 0x2196F3, 0x03A9F4,
    0x00BCD4, 0x009688, 0x4CAF50, 0x8BC34A, 0xCDDC39, 0xFFEB3B, 0xFFC107,
    0xFF9800, 0xFF5722, 0x795548, 0x607D8B, 0x9E9E9E,
};

// Five steps towards white / black; the grey steps are Material's own shades,
// the rest are mixed from the main colour.
constexpr uint32_t grey_lighten_rgb[5] = {0xBDBDBD, 0xE0E0E0, 0xEEEEEE, 0xF5F5F5, 0xFAFAFA};
constexpr uint32_t grey_darken_rgb[4] = {0x757575, 0x616161, 0x424242, 0x212121};
constexpr uint8_t lighten_mix[5] = {51, 102, 153, 204, 230};
constexpr uint8_t darken_mix[4] = {40, 80, 120, 160};

bool palette_valid(lv_palette_t p)
{
    return p < _LV_PALETTE_LAST;
}

} // namespace

lv_color_t lv_palette_main(lv_palette_t p)
{
    return palette_valid(p) ? lv_color_hex(palette_main_rgb[p]) : lv_color_black();
}

lv_color_t lv_palette_lighten(lv_palette_t p, uint8_t lvl)
{
    if (!palette_valid(p) || lvl < 1 || lvl > 5)
        return lv_palette_main(p);
    if (p == LV_PALETTE_GREY)
        return lv_color_hex(grey_lighten_rgb[lvl - 1]);
    return lv_color_lighten(lv_palette_main(p), lighten_mix[lvl - 1]);
}

lv_color_t lv_palette_darken(lv_palette_t p, uint8_t lvl)
{
    if (!palette_valid(p) || lvl < 1 || lvl > 4)
        return lv_palette_main(p);
    if (p == LV_PALETTE_GREY)
        return lv_color_hex(grey_darken_rgb[lvl - 1]);
    return lv_color_darken(lv_palette_main(p), darken_mix[lvl - 1]);
}
