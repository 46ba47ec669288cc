// A display and a pointer for tests: flushed areas land in a frame held by
// the fixture, and the pointer reports whatever the test sets.
#ifndef LVGL_FIXTURE_H
#define LVGL_FIXTURE_H

#include "lvgl.h"

#include <gtest/gtest.h>

#include <vector>

class LvglFixture : public ::testing::Test {
  public:
    // Driver callbacks.
    void on_flush(lv_disp_drv_t *drv, const lv_area_t *area, const lv_color_t *px);
    void on_read(lv_indev_data_t *data) const;

  protected:
    // A display of w x h pixels; the small size class unless a test needs another.
    explicit LvglFixture(lv_coord_t w = 320, lv_coord_t h = 240) : hor(w), ver(h) {}

    void SetUp() override;
    void TearDown() override;

    // Advances LVGL's clock by `ms` in 5 ms steps, running the timer handler after each.
    void run_for(uint32_t ms);
    // Lets a full refresh and input period pass.
    void refresh();
    // Sets the pointer and lets one input read happen.
    void touch(lv_coord_t x, lv_coord_t y, bool pressed);
    void click(lv_coord_t x, lv_coord_t y);

    uint32_t pixel(lv_coord_t x, lv_coord_t y) const;

    const lv_coord_t hor;
    const lv_coord_t ver;

    std::vector<uint32_t> frame;         // what the flushes wrote, hor x ver
    std::vector<lv_area_t> flushed;      // every flushed area, in order
    std::vector<lv_color_t> draw_pixels; // the draw buffer
    lv_disp_draw_buf_t draw_buf{};
    lv_disp_drv_t disp_drv{};
    lv_indev_drv_t indev_drv{};
    lv_disp_t *disp = nullptr;
    lv_indev_t *indev = nullptr;
    lv_indev_data_t pointer{};
};

#endif
