/*
 * Gives LVGL tests a registered display and pointer that both work on in-memory state. SetUp
 * initialises LVGL, then registers a display whose flush copies each drawn area into `frame`, and
 * a pointer whose reads report the `pointer` field. The static callbacks find the fixture again
 * through the drivers' user_data, which SetUp sets to this. Nothing is drawn or read until run_for
 * advances LVGL's tick and runs the timer handler, so refresh, touch and click all go through it,
 * and pixel then reads back what the flushes left in `frame`.
 */
#include "lvgl_fixture.h"

#include <algorithm>

namespace {

// These are free functions because the drivers take plain function pointers; each one turns
// user_data back into the fixture that SetUp stored there.
void fixture_flush(lv_disp_drv_t *drv, const lv_area_t *area, lv_color_t *px)
{
    static_cast<LvglFixture *>(drv->user_data)->on_flush(drv, area, px);
}

void fixture_read(lv_indev_drv_t *drv, lv_indev_data_t *data)
{
    static_cast<const LvglFixture *>(drv->user_data)->on_read(data);
}

} // namespace

void LvglFixture::on_flush(lv_disp_drv_t *drv, const lv_area_t *area, const lv_color_t *px)
{
    // The area is logged before the copy, and px is consumed row by row. A pixel lands at y * hor
    // + x, so on a 720-wide screen (10, 2) is index 1450.
    flushed.push_back(*area);
    for (lv_coord_t y = area->y1; y <= area->y2; y++) {
        for (lv_coord_t x = area->x1; x <= area->x2; x++)
            frame[static_cast<size_t>(y * hor + x)] = (px++)->full;
    }
    // Hands the buffer back to LVGL, which otherwise keeps waiting for this flush to finish.
    lv_disp_flush_ready(drv);
}

void LvglFixture::on_read(lv_indev_data_t *data) const
{
    data->point = pointer.point;
    data->state = pointer.state;
}

void LvglFixture::SetUp()
{
    lv_init();
    // Pixels that no flush has reached keep this fill value.
    frame.assign(static_cast<size_t>(hor * ver), 0xDEADBEEFu);
    draw_pixels.resize(static_cast<size_t>(hor * ver));
    // A single buffer, with no second one, as large as the whole screen, so a full redraw fits
    // into one flush.
    lv_disp_draw_buf_init(&draw_buf, draw_pixels.data(), nullptr, static_cast<uint32_t>(hor * ver));
    lv_disp_drv_init(&disp_drv);
    disp_drv.hor_res = hor;
    disp_drv.ver_res = ver;
    disp_drv.draw_buf = &draw_buf;
    disp_drv.flush_cb = fixture_flush;
    disp_drv.user_data = this;
    disp = lv_disp_drv_register(&disp_drv);
    lv_indev_drv_init(&indev_drv);
    indev_drv.type = LV_INDEV_TYPE_POINTER;
    indev_drv.read_cb = fixture_read;
    indev_drv.user_data = this;
    indev = lv_indev_drv_register(&indev_drv);
}

void LvglFixture::TearDown()
{
    lv_deinit();
}

void LvglFixture::run_for(uint32_t ms)
{
    // Time advances in 5 ms steps and is rounded up: run_for(12) runs three steps, or 15 ms, and
    // run_for(0) runs none.
    for (uint32_t t = 0; t < ms; t += 5) {
        lv_tick_inc(5);
        lv_timer_handler();
    }
}

void LvglFixture::refresh()
{
    run_for(LV_DISP_DEF_REFR_PERIOD);
}

void LvglFixture::touch(lv_coord_t x, lv_coord_t y, bool pressed)
{
    pointer.point = {x, y};
    pointer.state = pressed ? LV_INDEV_STATE_PRESSED : LV_INDEV_STATE_RELEASED;
    // Each state is held for one read period, so the pointer's read timer gets to see it.
    run_for(LV_INDEV_DEF_READ_PERIOD);
}

void LvglFixture::click(lv_coord_t x, lv_coord_t y)
{
    touch(x, y, true);
    touch(x, y, false);
}

uint32_t LvglFixture::pixel(lv_coord_t x, lv_coord_t y) const
{
    return frame[static_cast<size_t>(y * hor + x)];
}
