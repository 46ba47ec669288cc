#pragma once
// The widgets of the two screens, all made one way: on the screen's background object,
// outlined in opaque red while they have keypad focus (the theme's outline otherwise),
// sized, handed every event with no user data, and placed; one with a label gets it
// centred on itself.

#include "lvgl.h"

#include <cstddef>

// One widget of a screen's table.
struct screen_widget_t {
    lv_obj_t *(*create)(lv_obj_t *parent); // lv_btn_create or lv_switch_create
    lv_coord_t width, height;
    lv_align_t align; // to the parent
    lv_coord_t x, y;
    lv_event_cb_t callback;
    const char *label; // null: no label
};

// The image object showing the screen's background `bg` (see screen_bg_show), with the
// `count` widgets of `rows` on it, made in table order.
lv_obj_t *screen_widgets_show(const lv_img_dsc_t *bg, const screen_widget_t *rows, size_t count);
