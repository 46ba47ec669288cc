#pragma once
// Video output: brings the panel's output device, layer and one full-layer channel up
// from a VO_CTX_S, with a BGRA8888 graphics frame buffer of the layer's size, and
// takes them down again. The accessors give the compositor the output of vo[index]
// of `ctx`.
//
// Calling order: rockit_init_vo, rockit_create_vo, rockit_start_vo, any accessor
// calls, rockit_destroy_vo. Set-up and teardown run on the main thread; the
// accessors also run on the compositor thread, without a lock, while the output is up.

#include "rockit_ctx.h"

// Sets ids 0, 0, 0 and asks for the default connector and its preferred mode. Returns 0.
int rockit_init_vo(VO_CTX_S *vo);

// Device, layer and channel up, printing each step on standard output. Returns 0 or
// the first failing code; the steps before stay done.
int rockit_create_vo(VO_CTX_S *vo);

// Creates the graphics frame buffer and fills vo->fd and vo->frame. Returns 0, or -1
// (context unchanged) when no buffer could be made or it has no descriptor.
int rockit_start_vo(VO_CTX_S *vo);

// Releases the graphics frame buffer (once: a second teardown leaves it alone), then
// channel, layer and device down. Returns 0 or the first failing code, logged.
int rockit_destroy_vo(VO_CTX_S *vo);

// Image width and height of the output's layer; 0 and 0 when there is no such output.
void rockit_get_vo_resolve(int index, int *width, int *height);

// DMA-buf descriptor of the graphics frame buffer; -1 when there is no such output.
int rockit_get_vo_fd(int index);

// Copies the graphics frame buffer's frame description into *frame (all zero when
// there is no such output) and returns frame.
VIDEO_FRAME_INFO_S *rockit_get_vo_frame(VIDEO_FRAME_INFO_S *frame, int index);
