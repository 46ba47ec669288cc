#pragma once
// Pipe set-up of the display path: camera input on channel 1 of each camera's pipe,
// and the display output with its graphics frame buffer in vo[1] of `ctx`.
//
// Order: RK_MPI_SYS_Init; rockit_pipe_get_video for each camera; rockit_pipe_start_vo
// once, after the last camera (a camera set-up clears vo[1]); at shutdown
// rockit_pipe_stop_video for each camera, then RK_MPI_SYS_Exit. Main thread only.

#include "rockit_ctx.h"

// Camera input channel 1 of camera `cam_id` (device and pipe id), 1920x1080 NV12.
// Returns 0, -1 when the context record cannot be allocated, or the code of the
// failing step, after its error line; nothing done before is undone.
int rockit_pipe_get_video(int cam_id);

// Display output and its graphics frame buffer. Returns 0, -1 (no record, no buffer)
// or the failing step's code, after its error line.
int rockit_pipe_start_vo(void);

// Takes the display output down (if still up) and disables channel 1 of camera
// `cam_id` and its device. Every result is ignored; safe before any set-up.
void rockit_pipe_stop_video(int cam_id);
