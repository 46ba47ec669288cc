#include "setting.h"

#include "lvgl.h"
#include "screen_bg.h"
#include "screen_widget.h"

#include <cstdint>
#include <iterator>

namespace {

lv_obj_t *setting_main_bg_obj;
lv_img_dsc_t *img_bg;
void (*pReturn_cb)(void);

// Opaque grey: R, G, B 0x55 and alpha 0xFF.
constexpr uint32_t kBackgroundHex = 0x555555;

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

// One column at x 10, top to bottom, in creation order.
const screen_widget_t kWidgets[] = {
    {lv_btn_create, 120, 50, LV_ALIGN_TOP_LEFT, 10, 10, btn0_event_cb, "Button"},
    {lv_switch_create, 60, 30, LV_ALIGN_TOP_LEFT, 10, 70, sw_event_handler, nullptr},
    {lv_btn_create, 120, 50, LV_ALIGN_TOP_LEFT, 10, 120, btn1_event_cb, "exit"},
};

} // namespace

void setting_start(void (*return_cb)(void))
{
    pReturn_cb = return_cb;
    img_bg = screen_bg_create(lv_color_hex(kBackgroundHex));
    setting_main_bg_obj = screen_widgets_show(img_bg, kWidgets, std::size(kWidgets));
}

void setting_stop(void)
{
    screen_obj_del(&setting_main_bg_obj);
    screen_bg_free(&img_bg);
    screen_return(&pReturn_cb);
}
