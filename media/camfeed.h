#pragma once
// Camera input: brings one camera-input channel up from a VI_CTX_S and down again.
//
// The caller (the pipe set-up) fills dev_id, pipe_id, chn_id and the picture size,
// and has initialised the media framework. Each operation returns 0 or the media
// framework's code unchanged; create, start and destroy do not change the context.
// Calling order: rockit_init_vi, rockit_create_vi, rockit_start_vi; rockit_destroy_vi
// at teardown. Main thread (or the pipe's caller); no lock.

#include "rockit_ctx.h"

// Writes the capture defaults (NV12, no compression, depth 1, the sensor's frame
// rate, 2 DMA buffers) into vi->chn_attr; size and entity name stay as set. Returns 0.
int rockit_init_vi(VI_CTX_S *vi);

// Configures, enables and binds the device when that is not done yet, then sets the
// channel's attributes and enables it; the first failing call's code is returned and
// nothing that succeeded before is undone.
int rockit_create_vi(const VI_CTX_S *vi);

// Applies the context's freeze state to the channel. Returns 0.
int rockit_start_vi(const VI_CTX_S *vi);

// Disables the channel (the device stays enabled and bound); returns that result.
int rockit_destroy_vi(const VI_CTX_S *vi);
