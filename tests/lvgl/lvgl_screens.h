// Screens built the way the panel's screens build theirs, for drawing tests.
#ifndef LVGL_SCREENS_H
#define LVGL_SCREENS_H

#include "lvgl.h"

#include <vector>

lv_color_t color_word(uint32_t full);

// Pixels of a true-colour-alpha image all of one 32-bit value.
struct SolidImage {
    std::vector<uint32_t> pixels;
    lv_img_dsc_t dsc{};

    SolidImage(lv_coord_t w, lv_coord_t h, uint32_t value);
};

// The preview's layering on a w x h screen: a see-through panel of colour 0,
// a full-screen transparent image over it, buttons on the image.
class PreviewLike {
  public:
    PreviewLike(lv_coord_t w, lv_coord_t h);

    // A button with a label, bottom-left aligned at `x`, 10 px above the bottom
    // edge, with the screens' red focus outline.
    lv_obj_t *add_button(const char *text, lv_coord_t x, lv_coord_t w = 120);

    SolidImage image;
    lv_obj_t *panel = nullptr;
    lv_obj_t *bg = nullptr;
};

#endif
