#pragma once
// Test interface of the RTSP server stand-in: state that only tests and tools read.
// Faults are armed through fault_inject.h with the operation's name:
// "create_rtsp_demo", "rtsp_new_session" (null result), "rtsp_set_video",
// "rtsp_sync_video_ts", "rtsp_tx_video" (the code as the result, nothing done).

#include "rtsp_demo.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Clients whose RTSP connection the server holds now; -1 for no server.
int rtsp_test_client_count(rtsp_demo_handle demo);

typedef struct {
    int feeds;               // client pipelines the session feeds now
    int cached_frames;       // frames a new client would start with
    uint64_t frames_taken;   // access units accepted by rtsp_tx_video
    uint64_t frames_sent;    // frames handed to client pipelines, all clients together
    uint64_t frames_dropped; // frames skipped for clients that could not keep up
    int describes_waiting;   // clients' DESCRIBE requests waiting for the first key frame
} rtsp_test_session_stats;

// The session's counters; -1 for no session.
int rtsp_test_session_stats_get(rtsp_session_handle session, rtsp_test_session_stats *out);

// Servers and sessions alive now.
int rtsp_test_live_objects(void);

#ifdef __cplusplus
}
#endif
