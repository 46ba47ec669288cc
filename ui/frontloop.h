#pragma once
// LVGL start-up and the UI loop.

#include <csignal>

// Brings LVGL up with the display port and the input port (both unrotated), opens
// the preview on `sensor_id` and runs the UI loop on the calling thread while
// *run_flag is non-zero; the flag is read anew before every pass, so a signal
// handler may clear it. Then closes the preview and the display port and returns.
// All LVGL work of the program runs here. 0 once the loop has ended; when the
// display port cannot come up, returns at once, without preview or loop, with the
// port's non-zero status (after printing "compositor_init error"), so that a panel
// that never showed its UI does not report success.
int ui_start(int sensor_id, volatile sig_atomic_t *run_flag);
