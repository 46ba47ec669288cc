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

// What a pass tells the thread about the rotation buffer's size computation.
typedef struct {
    int size_error;    // the media framework's code when it failed, else 0
    int size_computed; // 1 when it succeeded; passes without a camera frame make none
} pass_outcome_t;

// One composition pass. After a failed picture-buffer-size computation every lock,
// frame and handle of the pass is given back and nothing is sent. Camera frames
// whose release failed in an earlier pass are released again first.
pass_outcome_t compositor_pass(const disp_screen_t *screen);

// Releases the camera frames whose release failed, once more; those that fail again
// stay for the next try. Compositor thread only; also when it ends.
void compositor_release_held_frames(void);

// The compositor thread's access to the window table. Between video_win_lock and
// video_win_unlock the caller may read the table; nothing else may be called then.
void video_win_lock(void);
void video_win_unlock(void);
int video_win_count_locked(void);
const video_win_t *video_win_entry_locked(int index);
