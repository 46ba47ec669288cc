#pragma once
// Encoder channel and its stream thread: brings one encoder channel up from a
// VENC_CTX_S, runs the thread that takes its packets to a file and to the RTSP
// session, and takes the channel down again.
//
// Calling order: rockit_init_venc, rockit_create_venc, (bind the camera input to the
// channel) rockit_start_venc; at the end rockit_destroy_venc, which joins the stream
// thread and so expects it to end by itself (loop count, time-out or end of stream).
// The context passed to rockit_start_venc must outlive the thread. The thread shares
// thread_quit, thread_done and loop_count with other threads through __atomic builtins.

#include "rockit_ctx.h"

// Writes the encoder defaults and settles buf_size (the picture's buffer size when it
// is 0). Returns 0, the platform's code of a failed size calculation, or -1 for a
// buffer over 256 MiB.
int rockit_init_venc(VENC_CTX_S *venc);

// Creates and configures the channel and starts its picture reception. Works on a copy:
// defaults it fills in (GOP 0 as 60) do not reach the caller. Returns 0; the platform's
// answers are not looked at, except motion deblur's, which is logged.
int rockit_create_venc(VENC_CTX_S venc);

// Starts the stream thread (thread_fn with `venc` as argument) and stores its id in
// thread_id. Returns 0. When the thread cannot be made, thread_id stays 0 after an
// error line, so that no one waits for or joins a thread that never ran.
int rockit_start_venc(VENC_CTX_S *venc);

// Joins the stream thread (when thread_id is set), stops reception, destroys the
// channel and the context's pool (when set). Returns 0 or the failing call's code.
int rockit_destroy_venc(VENC_CTX_S venc);

// The stream thread's entry; `arg` is the VENC_CTX_S. Returns null.
void *streamcast_get_stream(void *arg);
