/*
 * Drives a real LVGL without hardware. start_display gives LVGL a whole-screen draw buffer and a
 * flush callback that copies rendered areas into g_screen. start adds a pointer device that
 * reports g_point and g_state. Tests advance LVGL time with run_ms; click_at changes the pointer
 * state between runs, so LVGL's input timer samples the press and the release apart. All state is
 * file-level, so one display at a time; stop ends it with lv_deinit.
 */
#include "lvgl_harness.h"

#include <cstring>
#include <vector>

namespace lvgl_harness {
namespace {

// Each pass advances LVGL's tick by 5 ms, then runs its timers.
constexpr uint32_t kPassMs = 5;
// Two input-read periods: the press and the release each reach LVGL on their own.
constexpr uint32_t kHoldMs = 2 * 30 + 10;

int g_width;
std::vector<lv_color_t> g_draw_buf;
std::vector<uint32_t> g_screen;
lv_disp_draw_buf_t g_draw_buf_dsc;
lv_disp_drv_t g_disp_drv;
lv_indev_drv_t g_indev_drv;
lv_point_t g_point;
lv_indev_state_t g_state;

// Copies the area row by row into g_screen at its screen offset, 4 bytes per pixel, the size of a
// g_screen word. lv_disp_flush_ready tells LVGL the buffer is free to draw into again.
void flush(lv_disp_drv_t *drv, const lv_area_t *area, lv_color_t *pixels)
{
    lv_coord_t w = area->x2 - area->x1 + 1;
    for (lv_coord_t y = area->y1; y <= area->y2; ++y) {
        memcpy(&g_screen[static_cast<size_t>(y) * g_width + area->x1], pixels,
               static_cast<size_t>(w) * sizeof(uint32_t));
        pixels += w;
    }
    lv_disp_flush_ready(drv);
}

void read_pointer(lv_indev_drv_t *drv, lv_indev_data_t *data)
{
    (void)drv;
    data->point = g_point;
    data->state = g_state;
}

} // namespace

void start_display(int width, int height)
{
    g_width = width;
    g_draw_buf.assign(static_cast<size_t>(width) * height, lv_color_t{});
    // A fill word that no render wrote, so a pixel that was never flushed reads as this value.
    g_screen.assign(static_cast<size_t>(width) * height, 0xDEADBEEF);
    g_state = LV_INDEV_STATE_RELEASED;
    lv_init();
    // One buffer the size of the whole screen, with no second buffer.
    lv_disp_draw_buf_init(&g_draw_buf_dsc, g_draw_buf.data(), nullptr,
                          static_cast<uint32_t>(g_draw_buf.size()));
    lv_disp_drv_init(&g_disp_drv);
    g_disp_drv.hor_res = width;
    g_disp_drv.ver_res = height;
    g_disp_drv.flush_cb = flush;
    g_disp_drv.draw_buf = &g_draw_buf_dsc;
    lv_disp_drv_register(&g_disp_drv);
}

void start(int width, int height)
{
    start_display(width, height);
    lv_indev_drv_init(&g_indev_drv);
    g_indev_drv.type = LV_INDEV_TYPE_POINTER;
    g_indev_drv.read_cb = read_pointer;
    lv_indev_drv_register(&g_indev_drv);
}

void stop()
{
    lv_deinit();
}

void run_ms(uint32_t ms)
{
    // Rounds up to whole passes: run_ms(12) runs three passes, 15 ms of LVGL time.
    for (uint32_t t = 0; t < ms; t += kPassMs) {
        lv_tick_inc(kPassMs);
        lv_timer_handler();
    }
}

void click_at(lv_coord_t x, lv_coord_t y)
{
    g_point = {x, y};
    g_state = LV_INDEV_STATE_PRESSED;
    run_ms(kHoldMs);
    g_state = LV_INDEV_STATE_RELEASED;
    run_ms(kHoldMs);
}

void click(lv_obj_t *obj)
{
    lv_area_t area;
    lv_obj_get_coords(obj, &area);
    // Integer centre: an area from x 10 to 19 is clicked at x 14.
    click_at((area.x1 + area.x2) / 2, (area.y1 + area.y2) / 2);
}

uint32_t pixel(lv_coord_t x, lv_coord_t y)
{
    return g_screen[static_cast<size_t>(y) * g_width + x];
}

std::string geometry(lv_obj_t *obj)
{
    lv_area_t a;
    lv_obj_get_coords(obj, &a);
    return std::to_string(a.x1) + "," + std::to_string(a.y1) + " " +
           std::to_string(a.x2 - a.x1 + 1) + "x" + std::to_string(a.y2 - a.y1 + 1);
}

int child_count(lv_obj_t *parent)
{
    int n = 0;
    // Counts up until lv_obj_get_child returns null for index n.
    while (lv_obj_get_child(parent, n) != nullptr)
        ++n;
    return n;
}

std::string button_text(lv_obj_t *button)
{
    lv_obj_t *label = lv_obj_get_child(button, 0);
    // "<no label>" when the button has no children; a first child is read as a label.
    return label != nullptr ? lv_label_get_text(label) : "<no label>";
}

} // namespace lvgl_harness
