#pragma once
// The display path brought up as camera_panel brings it up, for the compositor's
// tests: the media framework, the cameras' input channels, the display output, LVGL,
// and helpers that read what the compositor sent.

#include "compositor.h"
#include "lvgl.h"
#include "media_framework.h"
#include "rga_pictures.h"
#include "rockit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>

Bgra bgra_of(lv_color_t colour);

// The camera picture (sensor pattern, 1920x1080) as the output shows it.
namespace camera_view {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// The still colour of `sensor`'s picture at (x, y), as BGRA.
Bgra colour(int sensor, int x, int y);

// Whether the picture is one flat colour within `radius` of (x, y), away from the
// moving box, so a scaled sample there has that colour.
bool flat_around(int sensor, int x, int y, int radius);

// The camera pixel that output pixel (ox, oy) of an out_w x out_h output shows for
// RGA rotation `code` (0: not turned).
void source_of(int code, int out_w, int out_h, int ox, int oy, int *sx, int *sy);

// The output pixel that shows camera pixel (sx, sy).
void output_of(int code, int out_w, int out_h, int sx, int sy, int *ox, int *oy);

} // namespace camera_view

// Polls `done` until it holds; past the deadline of a loaded sanitizer build, fails
// with what `seen` says.
::testing::AssertionResult wait_until(const std::function<bool()> &done,
                                      const std::function<std::string()> &seen);

// Threads of this process now.
int thread_count();
// Waits until the process has `count` threads. A thread that has been joined is still
// listed for a moment while it finishes leaving: the kernel, and far longer qemu-user,
// wake the joiner before the thread is gone.
::testing::AssertionResult wait_thread_count(int count);

// DMA-buf descriptors of this process that are memfd buffer blocks.
std::set<int> memfd_descriptors();

class CompositorRig : public MediaFrameworkTest {
  protected:
    // `cameras`: how many sensors get their input channel 1 (sensor 1 first, then 0).
    explicit CompositorRig(int cameras = 2, const char *panel_mode = nullptr);
    void SetUp() override;
    void TearDown() override;

    // compositor_init with `rotation`, checked.
    void start(int rotation = 0);
    // compositor_deinit; safe when not started.
    void stop();

    // One enabled window per entry, in table order.
    void set_windows(std::initializer_list<video_win_t> wins);
    video_win_t full_screen_window(int sensor) const;

    // Hands `colour` for the area to the display's flush callback, as LVGL would.
    void flush_ui(lv_area_t area, lv_color_t colour);

    // Frames shown by the panel so far; waits until `count` have been shown.
    uint64_t frames_shown() const;
    ::testing::AssertionResult wait_frames_shown(uint64_t count) const;
    // Waits for `more` frames beyond those shown now.
    ::testing::AssertionResult wait_more_frames(uint64_t more) const;

    // Waits until no frame has been shown for `quiet_ms`.
    ::testing::AssertionResult wait_until_still(int quiet_ms) const;
    // Waits until no frame of `sensor`'s channel waits in its queue or in the
    // compositor's hands: with the camera frozen, nothing more can be shown.
    ::testing::AssertionResult wait_camera_idle(int sensor) const;
    // Waits until a frame of `sensor`'s channel is queued, so that the compositor's
    // first pass finds one at once, however slow the capture runs.
    ::testing::AssertionResult wait_camera_frame(int sensor) const;

    // A pixel of the output buffer; read after stop().
    Bgra output_at(int x, int y) const;

    int screen_w = 0;
    size_t leftover_handles = 0; // handles a test leaves behind on purpose
    int screen_h = 0;

  private:
    int cameras_;
    const char *panel_mode_;
    bool started_ = false;
};
