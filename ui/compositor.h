#pragma once
// The display port and its compositor thread.
//
// LVGL renders the UI into a BGRA8888 buffer of the screen's size (the UI layer); a
// compositor thread lays that layer over the camera picture of the enabled video
// windows on the RGA engine and sends the result to video-output layer 0, channel 0.
// The screen size is that of video-output context 1, which must be up before
// compositor_init.

#include <stdint.h>

// One video window: a camera-input channel drawn beneath the UI. Callers exchange
// whole copies; nobody holds a pointer into the table.
typedef struct {
    int32_t x; // left edge on the screen, pixels
    int32_t y; // top edge
    int32_t width;
    int32_t height;
    uint8_t enable;  // 0: the compositor ignores the window
    int32_t vi_pipe; // camera-input pipe (= camera id)
    int32_t vi_chn;  // camera-input channel
} video_win_t;

// The window table. Each call holds the table lock for its whole body; the compositor
// holds that lock while it waits for camera frames, so a call can wait for about a
// second. Any thread; the table is usable before compositor_init.
//
// A table of exactly one window at (0, 0) with the screen's size shows that camera
// full-screen, turned by g_sensor_rotation; any other table with an enabled window
// shows every enabled window's picture, unturned, over the whole screen in table
// order; no enabled window shows the UI alone.

// Replaces the table with win_num disabled, all-zero windows. 0, or -1 (and no table)
// when win_num is not positive or memory runs out.
int lv_creat_video_win(int win_num);

// Frees the table; the count becomes 0.
void lv_destroy_all_video_win(void);

// The number of windows; 0 with no table.
int lv_get_video_win_num(void);

// Copies window `index` out of (get) or into (set) the table. 0, or -1 with nothing
// changed when index is out of range, the record pointer is null or there is no table.
int lv_get_video_win(int index, video_win_t *out);
int lv_set_video_win(int index, const video_win_t *win);

// Starts the display port: creates the UI buffer of the screen's size, registers an
// LVGL display for UI rotation `rotation` (0, 90, 180 or 270 degrees; 90 and 270
// swap the display's sides) and starts the compositor thread. Main thread, once,
// after lv_init. 0, or -1 after a message on standard output with nothing left
// behind.
int compositor_init(int rotation);

// Stops the compositor thread, waits for it to finish its pass and releases the UI
// and draw buffers. The LVGL display stays registered but must not be refreshed
// again. Main thread; safe after a failed or missing compositor_init.
void compositor_deinit(void);
