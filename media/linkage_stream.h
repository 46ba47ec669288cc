#pragma once
// The streaming pipe: camera input channel 0 of one camera on the ISP main path, bound
// to encoder channel 0 (H.264 1920x1080, CBR 1024 kbit/s, GOP 60), served over RTSP at
// "/live/0" on port 554. It works on vi[0] and venc[0] of `ctx` and leaves the display
// path's contexts alone. The media framework must be initialised (RK_MPI_SYS_Init).

#include "rockit_ctx.h"

// Sets the stream up, blocks while it runs, tears it down and returns: 0 after a full
// teardown, -1 when the context record cannot be allocated, or the code of the first
// failing step (nothing set up before it is undone). One stream at a time.
int rockit_pipe_rtsp_start(int cam_id);

// Asks the running stream to end after its next packet (or its 3000 ms time-out), from
// any thread. Before any context record exists it does nothing.
void rockit_pipe_rtsp_stop(void);

// The steps of rockit_pipe_rtsp_start on the record `c`; each returns 0 or the first
// failing call's code after its error line.
int rockit_pipe0_init(ROCKIT_CTX_S *c);
int rockit_pipe0_create(ROCKIT_CTX_S *c);
int rockit_pipe0_bind(ROCKIT_CTX_S *c);
int rockit_pipe0_unbind(ROCKIT_CTX_S *c);
// Waits for the stream thread's end (at once when no thread was started), then unbinds
// and takes the channels and the RTSP session down.
int rockit_pipe0_destroy(ROCKIT_CTX_S *c);
