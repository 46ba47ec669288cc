#pragma once
// The simulated panel behind video-output device 0: the one mode its connector
// reports and its refresh clock.

#include "mpi_types.h"

struct PanelMode {
    RK_U32 width;
    RK_U32 height;
};

constexpr RK_U32 kPanelRefreshHz = 60;

// The connector's mode: PANEL_MODE as "<width>x<height>" (0x0 too: a connector that
// reports no usable size), else 720x1280. A side beyond 2047, which the UI library
// cannot draw, or a value of another form is refused with a line on standard error,
// and 720x1280 is used. Read on every call.
PanelMode panel_mode();

// Waits for the panel's next refresh that no frame has taken yet, at most `milli_sec`
// ms (-1: no limit), and takes it: true when the caller may show its frame now, false
// after waiting the whole time-out. One frame per refresh, whatever the callers'
// threads. Thread-safe.
bool panel_wait_refresh(RK_S32 milli_sec);

// Forgets the last refresh taken (the layer starts anew).
void panel_reset();
