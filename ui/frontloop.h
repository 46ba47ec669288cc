#pragma once
// LVGL start-up and the UI loop.

#include <csignal>

// Brings LVGL up with the display port and the input port (both unrotated), opens
// the preview on `sensor_id` and runs the UI loop on the calling thread while
// *run_flag is non-zero; the flag is read anew before every pass, so a signal
// handler may clear it. Then closes the preview and the display port and returns.
// Returns at once, without preview or loop, when the display port cannot come up
// (after printing "compositor_init error"). All LVGL work of the program runs here.
void ui_start(int sensor_id, volatile sig_atomic_t *run_flag);
