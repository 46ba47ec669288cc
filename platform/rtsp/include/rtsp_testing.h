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

// RTSP sessions the server's clients hold now; -1 for no server.
int rtsp_test_rtsp_sessions(rtsp_demo_handle demo);

// Time-outs (milliseconds) of servers created from now on: a new connection's first
// whole request (default 5000), a connection without a session that says nothing
// (30000), a session whose client says nothing (60000). 0 restores the default.
void rtsp_test_set_timeouts(int first_request_ms, int idle_ms, int session_ms);

typedef struct {
    int feeds;               // clients the session streams to now
    int cached_frames;       // frames a new client would start with
    uint64_t frames_taken;   // access units accepted by rtsp_tx_video
    uint64_t frames_sent;    // frames queued to clients, all clients together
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
