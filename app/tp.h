#pragma once
// Evdev touch reader: answers LVGL's input polls from "/dev/input/event0".
//
// UI thread only. tp_init opens the device once; LVGL then calls tp_read as the read
// callback of its pointer device (every input-read period). The device stays open
// until the process ends.

#include "lvgl.h"

// Opens the touch device (read-write, non-blocking) for a UI turned by `rotation`
// degrees (0 or 90; 270 maps like 90 and 180 like 0, since LVGL's own software
// rotation turns the rest). A device that cannot be opened is reported once with
// perror on standard error; every later poll then reports (0, 0) released.
void tp_init(int rotation);

// LVGL read callback. Drains every whole event queued since the last poll and
// reports the latest position and button state: for a pointer driver clamped to the
// driver's display and turned for the UI rotation, for a keypad driver the last key
// (one key event per poll). An empty queue reports the previous point and state.
// The button changes at most once a poll: the event that would change it back (the
// release of a tap pressed in the same poll, or a touch after a lift) ends the poll
// and starts the next one, with the events behind it, so no tap is lost.
void tp_read(lv_indev_drv_t *drv, lv_indev_data_t *data);
