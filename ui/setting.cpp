#include "setting.h"

#include "lvgl.h"
#include "screen_bg.h"

#include <cstdint>

namespace {

lv_obj_t *setting_main_bg_obj;
lv_img_dsc_t *img_bg;
void (*pReturn_cb)(void);

// Opaque grey: R, G, B 0x55 and alpha 0xFF.
constexpr uint32_t kBackgroundHex = 0x555555;
// Opaque pure red, shown only while a widget has keypad focus.
constexpr uint32_t kFocusOutlineHex = 0xFF0000;

// "Button": counts its clicks in its label; the count wraps at 256 and outlives
// the screen.
void btn0_event_cb(lv_event_t *e)
{
    static uint8_t cnt = 0;
    if (lv_event_get_code(e) != LV_EVENT_CLICKED)
        return;
    cnt++;
    lv_obj_t *label = lv_obj_get_child(lv_event_get_target(e), 0);
    lv_label_set_text_fmt(label, "Button: %d", cnt);
}

// "exit": deletes its own button with the whole screen from inside its click event.
void btn1_event_cb(lv_event_t *e)
{
    if (lv_event_get_code(e) != LV_EVENT_CLICKED)
        return;
    setting_stop();
}

// The switch changes its own look when clicked; nothing reads it.
void sw_event_handler(lv_event_t *e)
{
    (void)e;
}

struct WidgetRow {
    lv_obj_t *(*create)(lv_obj_t *parent);
    lv_coord_t width, height, x, y;
    lv_event_cb_t callback;
    const char *label; // null: no label
};

// One column at x 10, top to bottom, in creation order.
const WidgetRow kWidgets[] = {
    {lv_btn_create, 120, 50, 10, 10, btn0_event_cb, "Button"},
    {lv_switch_create, 60, 30, 10, 70, sw_event_handler, nullptr},
    {lv_btn_create, 120, 50, 10, 120, btn1_event_cb, "exit"},
};

void create_widget(lv_obj_t *parent, const WidgetRow &row)
{
    lv_obj_t *obj = row.create(parent);
    lv_obj_set_style_outline_color(obj, lv_color_hex(kFocusOutlineHex),
                                   LV_PART_MAIN | LV_STATE_FOCUS_KEY);
    lv_obj_set_size(obj, row.width, row.height);
    lv_obj_add_event_cb(obj, row.callback, LV_EVENT_ALL, nullptr);
    lv_obj_align(obj, LV_ALIGN_TOP_LEFT, row.x, row.y);
    if (row.label == nullptr)
        return;
    lv_obj_t *label = lv_label_create(obj);
    lv_label_set_text(label, row.label);
    lv_obj_center(label);
}

} // namespace

void setting_start(void (*return_cb)(void))
{
    pReturn_cb = return_cb;
    img_bg = screen_bg_create(lv_color_hex(kBackgroundHex));
    setting_main_bg_obj = screen_bg_show(img_bg);
    for (const WidgetRow &row : kWidgets)
        create_widget(setting_main_bg_obj, row);
}

void setting_stop(void)
{
    if (setting_main_bg_obj != nullptr) {
        lv_obj_del(setting_main_bg_obj);
        setting_main_bg_obj = nullptr;
    }
    screen_bg_free(&img_bg);
    if (pReturn_cb != nullptr)
        pReturn_cb();
    pReturn_cb = nullptr;
}
