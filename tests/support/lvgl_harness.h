#pragma once
// A real LVGL for screen tests: one display whose flushed pixels are kept in memory,
// and one pointer device that a test presses and releases like a finger.

#include "lvgl.h"

#include <cstdint>
#include <string>

namespace lvgl_harness {

// lv_init, the display (width x height, default display) and the pointer device.
void start(int width, int height);
// lv_init and the display alone, for tests that register input devices of their own.
void start_display(int width, int height);
// Everything LVGL made goes with lv_deinit; screens must be stopped before.
void stop();

// Runs UI-loop passes (5 ms of LVGL time each) for `ms` of LVGL time.
void run_ms(uint32_t ms);
// A press long enough for LVGL's input timer to see it, then the release.
void click_at(lv_coord_t x, lv_coord_t y);
// Clicks the centre of the object's area on the screen.
void click(lv_obj_t *obj);

// The colour word of a flushed pixel (B, G, R, A bytes as LVGL renders them).
uint32_t pixel(lv_coord_t x, lv_coord_t y);

// The object's area on the screen, as "x,y wxh".
std::string geometry(lv_obj_t *obj);
// Children of `parent` counted with lv_obj_get_child.
int child_count(lv_obj_t *parent);
// The text of a button's first child (its label).
std::string button_text(lv_obj_t *button);

} // namespace lvgl_harness
