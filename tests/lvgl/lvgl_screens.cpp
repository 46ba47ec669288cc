/*
 * Builds LVGL screens for drawing tests. SolidImage keeps a vector of 32-bit pixels and points an
 * LVGL true-colour-alpha descriptor at it. PreviewLike puts a black borderless panel on the active
 * screen, then an image drawn from its own SolidImage on top of it. Buttons are then added as
 * children of that image.
 */
#include "lvgl_screens.h"

lv_color_t color_word(uint32_t full)
{
    lv_color_t c;
    // Writes the raw word straight into the union, so the value reaches the colour with no
    // per-channel conversion.
    c.full = full;
    return c;
}

SolidImage::SolidImage(lv_coord_t w, lv_coord_t h, uint32_t value)
    : pixels(static_cast<size_t>(w * h), value)
{
    dsc.header.cf = LV_IMG_CF_TRUE_COLOR_ALPHA;
    dsc.header.w = static_cast<uint32_t>(w);
    dsc.header.h = static_cast<uint32_t>(h);
    // Four bytes per pixel; for example, a 10x10 image gives 400.
    dsc.data_size = static_cast<uint32_t>(pixels.size() * 4);
    // The descriptor points into `pixels`, so resizing that vector would leave it pointing at
    // freed memory.
    dsc.data = reinterpret_cast<const uint8_t *>(pixels.data());
}

PreviewLike::PreviewLike(lv_coord_t w, lv_coord_t h) : image(w, h, 0)
{
    panel = lv_obj_create(lv_scr_act());
    lv_obj_set_size(panel, w, h);
    lv_obj_align(panel, LV_ALIGN_TOP_LEFT, 0, 0);
    lv_obj_set_style_bg_color(panel, color_word(0), 0);
    lv_obj_set_style_border_color(panel, color_word(0), 0);
    lv_obj_set_style_radius(panel, 0, 0);
    bg = lv_img_create(lv_scr_act());
    lv_img_set_src(bg, &image.dsc);
}

lv_obj_t *PreviewLike::add_button(const char *text, lv_coord_t x, lv_coord_t w)
{
    // The button's parent is the image, not the panel, so buttons draw over the image.
    lv_obj_t *btn = lv_btn_create(bg);
    lv_obj_set_style_outline_color(btn, lv_color_hex(0xFF0000), LV_PART_MAIN | LV_STATE_FOCUS_KEY);
    lv_obj_set_size(btn, w, 50);
    lv_obj_align(btn, LV_ALIGN_BOTTOM_LEFT, x, -10);
    lv_obj_t *label = lv_label_create(btn);
    lv_label_set_text(label, text);
    lv_obj_center(label);
    return btn;
}
