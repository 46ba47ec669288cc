#pragma once
// Test interface of the stand-in's camera input and video output: what only tests and
// tools read. Faults are armed through fault_inject.h with the operation's name.

#include "mpi_types.h"

// Frames shown on the panel since its layer was last enabled.
RK_U64 mpi_test_vo_frames_shown(void);

// Capture threads running now (one per enabled camera-input channel).
int mpi_test_vi_captures_running(void);

// Frames of camera-input channel `chn` of `pipe` that wait in its queue or that its
// user holds; 0 when the channel is not enabled.
int mpi_test_vi_frames_out(int pipe, int chn);

// The sensors' test picture at width x height: the still colour (Y, U, V) at (x, y),
// where the moving box lies in frame number `seq` (which the frame's u32TimeRef
// carries), and the side of the top-left marker (a black square with a white centre
// of half its side).
void mpi_test_sensor_pixel(int sensor, RK_U32 width, RK_U32 height, RK_U32 x, RK_U32 y,
                           RK_U8 yuv[3]);
RECT_S mpi_test_sensor_box(RK_U32 width, RK_U32 height, RK_U32 seq);
RK_U32 mpi_test_sensor_marker_side(RK_U32 width, RK_U32 height);
