#include "preview.h"

#include "compositor.h"
#include "gpio.h"
#include "lvgl.h"
#include "panel_values.h"
#include "screen_bg.h"
#include "screen_widget.h"
#include "setting.h"

#include <cstring>
#include <iterator>

namespace {

lv_obj_t *preview_main_obj;
lv_obj_t *preview_main_bg_obj;
lv_img_dsc_t *img_bg;
void (*pReturn_cb)(void);
int sensor_dev_id;

// The display path captures the preview on camera-input channel 1 of each pipe.
constexpr int kPreviewViChannel = 1;

constexpr int kGpioLed = 117;
constexpr int kGpioLedInverse = 121;
constexpr int kGpioRelay = 145;

void show_video_window()
{
    lv_disp_t *disp = lv_disp_get_default();
    video_win_t win;
    memset(&win, 0, sizeof(win));
    win.x = 0;
    win.y = 0;
    win.width = lv_disp_get_hor_res(disp);
    win.height = lv_disp_get_ver_res(disp);
    win.enable = 1;
    win.vi_pipe = sensor_dev_id;
    win.vi_chn = kPreviewViChannel;
    // Without a table the panel shows the UI layer alone; nothing more to do.
    lv_creat_video_win(1);
    lv_set_video_win(0, &win);
}

// A plain fill whose colour word is 0, alpha included: LVGL copies it into the UI
// buffer, so every pixel no button covers stays fully transparent.
void create_panel()
{
    lv_disp_t *disp = lv_disp_get_default();
    lv_color_t transparent;
    transparent.full = 0;
    preview_main_obj = lv_obj_create(lv_scr_act());
    lv_obj_set_size(preview_main_obj, lv_disp_get_hor_res(disp), lv_disp_get_ver_res(disp));
    lv_obj_align(preview_main_obj, LV_ALIGN_TOP_LEFT, 0, 0);
    lv_obj_set_style_bg_color(preview_main_obj, transparent, 0);
    lv_obj_set_style_border_color(preview_main_obj, transparent, 0);
    lv_obj_set_style_radius(preview_main_obj, 0, 0);
}

void start_without_return()
{
    preview_start(nullptr);
}

// "Switch": rebuilds the screen on the other camera; both cameras run all the time.
void btn0_event_cb(lv_event_t *e)
{
    if (lv_event_get_code(e) != LV_EVENT_CLICKED)
        return;
    preview_stop();
    g_sensor_id = g_sensor_id == 1 ? 0 : 1;
    preview_set_sensor_id(g_sensor_id);
    preview_start(nullptr);
}

// "setting": the settings screen brings the preview back when it closes.
void btn1_event_cb(lv_event_t *e)
{
    if (lv_event_get_code(e) != LV_EVENT_CLICKED)
        return;
    preview_stop();
    setting_start(start_without_return);
}

// A click flips the GPIO button's own level, which outlives the screen; false for
// every other event.
bool toggled_by_click(lv_event_t *e, int *state)
{
    if (lv_event_get_code(e) != LV_EVENT_CLICKED)
        return false;
    *state = !*state;
    return true;
}

// "LED": GPIO 121 always carries the inverse of GPIO 117.
void btn2_event_cb(lv_event_t *e)
{
    static int state = 0;
    if (!toggled_by_click(e, &state))
        return;
    gpio_output_value(kGpioLed, state);
    gpio_output_value(kGpioLedInverse, !state);
}

// "RELAY"
void btn3_event_cb(lv_event_t *e)
{
    static int state = 0;
    if (toggled_by_click(e, &state))
        gpio_output_value(kGpioRelay, state);
}

// Along the bottom edge, 10 pixels apart, in creation order.
const screen_widget_t kButtons[] = {
    {lv_btn_create, 120, 50, LV_ALIGN_BOTTOM_LEFT, 10, -10, btn0_event_cb, "Switch"},
    {lv_btn_create, 120, 50, LV_ALIGN_BOTTOM_LEFT, 140, -10, btn1_event_cb, "setting"},
    {lv_btn_create, 90, 50, LV_ALIGN_BOTTOM_LEFT, 270, -10, btn2_event_cb, "LED"},
    {lv_btn_create, 90, 50, LV_ALIGN_BOTTOM_LEFT, 370, -10, btn3_event_cb, "RELAY"},
};

} // namespace

void preview_start(void (*return_cb)(void))
{
    show_video_window();
    pReturn_cb = return_cb;
    // A fully transparent background: the buttons' parent, letting the camera
    // picture through everywhere else.
    lv_color_t transparent;
    transparent.full = 0;
    img_bg = screen_bg_create(transparent);
    create_panel();
    preview_main_bg_obj = screen_widgets_show(img_bg, kButtons, std::size(kButtons));
}

void preview_stop(void)
{
    screen_obj_del(&preview_main_bg_obj);
    screen_obj_del(&preview_main_obj);
    // Freed only now that the object showing it is gone.
    screen_bg_free(&img_bg);
    screen_return(&pReturn_cb);
    lv_destroy_all_video_win();
}

void preview_set_sensor_id(int sensor_id)
{
    sensor_dev_id = sensor_id;
}
