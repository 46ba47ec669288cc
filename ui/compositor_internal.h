#pragma once
// Shared between the compositor module's own files only.

#include "compositor.h"

#include <pthread.h>

// What a compositor pass works with; fixed while the thread runs.
typedef struct {
    int width; // screen size, pixels
    int height;
    int ui_fd;                   // DMA-buf descriptor of the UI buffer
    int rotation;                // UI rotation in degrees
    pthread_mutex_t *draw_mutex; // guards the UI buffer's pixels
} disp_screen_t;

// One composition pass. 0 to go on; otherwise the media framework's code of the
// failure that ends the thread (the picture buffer size could not be computed),
// with every lock, frame and handle of the pass given back.
int compositor_pass(const disp_screen_t *screen);

// The compositor thread's access to the window table. Between video_win_lock and
// video_win_unlock the caller may read the table; nothing else may be called then.
void video_win_lock(void);
void video_win_unlock(void);
int video_win_count_locked(void);
const video_win_t *video_win_entry_locked(int index);
