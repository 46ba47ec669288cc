/*
 * Builds a fixed sample of widgets on the active LVGL screen: a title, three buttons and three
 * switches, each in a different state, a card with two lines of text and an image with varying
 * alpha. Two helpers make each button or switch at a fixed size, place it from the top-left corner
 * and add the requested state, so the default theme's look for that state shows. The image's
 * pixels and descriptor are static, so they stay valid after the call returns.
 */
#include "sample_screen.h"

#include <cstdint>

namespace {

lv_obj_t *sample_button(lv_obj_t *parent, const char *text, lv_coord_t x, lv_coord_t y,
                        lv_state_t state)
{
    lv_obj_t *btn = lv_btn_create(parent);
    lv_obj_set_size(btn, 120, 50);
    lv_obj_align(btn, LV_ALIGN_TOP_LEFT, x, y);
    // The state is added directly, not reached by input, so a pressed or focused look appears in a
    // single still frame.
    lv_obj_add_state(btn, state);
    lv_obj_t *label = lv_label_create(btn);
    lv_label_set_text(label, text);
    lv_obj_center(label);
    return btn;
}

lv_obj_t *sample_switch(lv_obj_t *parent, lv_coord_t x, lv_coord_t y, lv_state_t state)
{
    lv_obj_t *sw = lv_switch_create(parent);
    lv_obj_set_size(sw, 60, 30);
    lv_obj_align(sw, LV_ALIGN_TOP_LEFT, x, y);
    lv_obj_add_state(sw, state);
    return sw;
}

// A half-transparent red square, to show image blending.
lv_img_dsc_t *sample_image()
{
    // Static so the descriptor and pixel pointers passed to the image object remain valid after
    // return; each call refills the same storage.
    static uint32_t pixels[48 * 48];
    static lv_img_dsc_t dsc;
    for (int y = 0; y < 48; y++) {
        for (int x = 0; x < 48; x++)
            pixels[y * 48 + x] = ((x + y) % 16 < 8 ? 0x80u : 0xFFu) << 24 | 0xE53935u;
    }
    dsc.header.cf = LV_IMG_CF_TRUE_COLOR_ALPHA;
    dsc.header.w = 48;
    dsc.header.h = 48;
    dsc.data_size = sizeof(pixels);
    dsc.data = reinterpret_cast<const uint8_t *>(pixels);
    return &dsc;
}

} // namespace

void sample_screen_build()
{
    lv_obj_t *scr = lv_scr_act();
    lv_obj_t *title = lv_label_create(scr);
    lv_label_set_text(title, "Default theme: normal, pressed, focused (key)");
    lv_obj_align(title, LV_ALIGN_TOP_LEFT, 10, 10);

    sample_button(scr, "Button", 10, 40, LV_STATE_DEFAULT);
    sample_button(scr, "Pressed", 150, 40, LV_STATE_PRESSED);
    lv_obj_t *focused = sample_button(scr, "exit", 290, 40, LV_STATE_FOCUSED | LV_STATE_FOCUS_KEY);
    // The red outline applies only in the focus-key state, on the button's main part.
    lv_obj_set_style_outline_color(focused, lv_color_hex(0xFF0000),
                                   LV_PART_MAIN | LV_STATE_FOCUS_KEY);

    sample_switch(scr, 10, 110, LV_STATE_DEFAULT);
    sample_switch(scr, 90, 110, LV_STATE_CHECKED);
    sample_switch(scr, 170, 110, LV_STATE_FOCUSED | LV_STATE_FOCUS_KEY);

    lv_obj_t *card = lv_obj_create(scr);
    lv_obj_set_size(card, 200, 100);
    // Negative offsets move the card up and the image left, inward from the bottom corners.
    lv_obj_align(card, LV_ALIGN_BOTTOM_LEFT, 10, -10);
    lv_obj_t *text = lv_label_create(card);
    lv_label_set_text(text, "A card with text\nin two lines");

    lv_obj_t *img = lv_img_create(scr);
    lv_img_set_src(img, sample_image());
    lv_obj_align(img, LV_ALIGN_BOTTOM_RIGHT, -10, -10);
}
