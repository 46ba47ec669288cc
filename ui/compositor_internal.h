#pragma once
// Shared between the compositor module's own files only.

#include "compositor.h"

#include <pthread.h>

// The video-output context of the display path: its layer gives the screen size, its
// graphics frame buffer takes every composed picture.
constexpr int kOutputIndex = 1;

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

// A mutex held from its construction until unlock() or the end of its scope,
// whichever comes first: given back on every path, and handed by reference to the
// function that decides when to let go.
struct mutex_hold_t {
    explicit mutex_hold_t(pthread_mutex_t *m) : mutex(m) { pthread_mutex_lock(mutex); }
    ~mutex_hold_t() { unlock(); }
    mutex_hold_t(const mutex_hold_t &) = delete;
    mutex_hold_t &operator=(const mutex_hold_t &) = delete;

    void unlock()
    {
        if (held)
            pthread_mutex_unlock(mutex);
        held = false;
    }

    pthread_mutex_t *mutex;
    bool held = true;
};

// The window-table lock; taken before the draw lock when both are held. While it is
// held, the holder may read the table through the two functions below and call
// nothing else of the table.
struct video_win_hold_t : mutex_hold_t {
    video_win_hold_t();
};
int video_win_count_locked(void);
const video_win_t *video_win_entry_locked(int index);
