/*
 * Builds a screen's widgets from a table. Each row becomes a child of the background object and is
 * given the focus outline, its size, its event callback and its alignment, plus an optional
 * centred label.
 */
#include "screen_widget.h"

#include "screen_bg.h"

#include <cstdint>

namespace {

// Opaque pure red, shown only while a widget has keypad focus.
constexpr uint32_t kFocusOutlineHex = 0xFF0000;

void screen_widget_create(lv_obj_t *parent, const screen_widget_t &row)
{
    lv_obj_t *obj = row.create(parent);
    lv_obj_set_style_outline_color(obj, lv_color_hex(kFocusOutlineHex),
                                   LV_PART_MAIN | LV_STATE_FOCUS_KEY);
    lv_obj_set_size(obj, row.width, row.height);
    lv_obj_add_event_cb(obj, row.callback, LV_EVENT_ALL, nullptr);
    lv_obj_align(obj, row.align, row.x, row.y);
    if (row.label == nullptr)
        return;
    // On a button this label becomes child 0, the child that btn0_event_cb rewrites.
    lv_obj_t *label = lv_label_create(obj);
    lv_label_set_text(label, row.label);
    lv_obj_center(label);
}

} // namespace

lv_obj_t *screen_widgets_show(const lv_img_dsc_t *bg, const screen_widget_t *rows, size_t count)
{
    lv_obj_t *obj = screen_bg_show(bg);
    for (size_t i = 0; i < count; ++i)
        screen_widget_create(obj, rows[i]);
    return obj;
}
