#pragma once
// The RTSP server library: one server per TCP port, sessions at paths on it, H.264
// access units pushed into a session reach every client that plays it.
//
// Threads: each server runs one thread of its own, whatever the number of clients: it
// accepts clients, answers their requests, sends every client the stream's packets
// (built once per access unit and shared by all) and does the periodic work (sender
// reports, time-outs). The calls below are safe from any thread and never wait for a
// client: rtsp_tx_video hands the frame over and returns, and a client that cannot
// keep up loses whole frames, never slowing the others.
//
// Bounds: sessions and connections in total (settings PANEL_RTSP_MAX_SESSIONS, default
// 128, and PANEL_RTSP_MAX_CONNECTIONS, default 256, also kept below the process's
// descriptor limit), one RTSP session per connection and stream, 16 KiB for a
// request's headers and 16 KiB for its body; connections that send no request, and
// sessions whose client says nothing for 60 s, are closed. A client past a bound is
// refused with an RTSP status; the stream goes on for the others.
//
// Handles: every call accepts a null or stale handle and then does nothing; calls
// that return a handle return null, the others -1.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct rtsp_demo *rtsp_demo_handle;
typedef struct rtsp_session *rtsp_session_handle;

// The video codec that rtsp_set_video accepts.
#define RTSP_CODEC_H264 1

// A server listening on `port` on every IPv4 address; null, with the reason on
// standard error, when the port cannot be bound (in use, no permission, out of range).
rtsp_demo_handle create_rtsp_demo(int port);

// A session that clients reach at rtsp://<host>:<port><path>. Clients are served once
// the session has been given its codec and its first key frame; a DESCRIBE that comes
// earlier waits for that key frame up to 5 seconds (other clients are served
// meanwhile), then gets 503 Service Unavailable, or 404 Not Found when the session is
// deleted meanwhile. Null when the server already has a session at that path.
rtsp_session_handle rtsp_new_session(rtsp_demo_handle demo, const char *path);

// Sets the session's video codec: only RTSP_CODEC_H264 is served, anything else is
// refused with -1. `codec_data` may hold Annex-B parameter sets (SPS, PPS) that stand
// for the stream's own until it brings some; null with length 0 when the stream
// carries them. 0 on success.
int rtsp_set_video(rtsp_session_handle session, int codec_id, const uint8_t *codec_data,
                   int data_len);

// Ties the frames' time stamps to wall-clock time: `ts` (microseconds on the clock of
// rtsp_get_reltime) is the instant whose NTP time is `ntptime`. RTP time stamps run
// from the frames' time stamps at 90 kHz, and RTCP sender reports map them to NTP time
// through this pair. Until it is called, the pair read when the session was made
// applies. 0 on success.
int rtsp_sync_video_ts(rtsp_session_handle session, uint64_t ts, uint64_t ntptime);

// Sends one H.264 access unit (Annex-B, start codes included) of `len` bytes, taken
// at `ts` microseconds, to every client playing the session. The bytes are copied
// before the call returns. A new client starts with the parameter sets and the frames
// since the last key frame; a client that cannot keep up loses whole frames until the
// next key frame after it caught up, and never slows the others. 0 when taken, -1 for
// no session, no video set, or no access unit in `data`.
int rtsp_tx_video(rtsp_session_handle session, const uint8_t *data, int len, uint64_t ts);

// The server's event step between frames. The server's periodic work (sender reports,
// expiring the sessions of clients that went away without a word) runs on its own
// thread, so this does nothing and returns at once: 0, or -1 for no server.
int rtsp_do_event(rtsp_demo_handle demo);

// Monotonic time in microseconds (CLOCK_MONOTONIC).
uint64_t rtsp_get_reltime(void);

// The NTP time of now: seconds since 1900 in the high 32 bits, the fraction of a
// second in the low 32 bits.
uint64_t rtsp_get_ntptime(void);

// Disconnects the session's clients and frees it; the handle is stale afterwards.
// Returns at once whatever state the clients are in.
int rtsp_del_session(rtsp_session_handle session);

// Deletes the server's remaining sessions, disconnects every client, closes the port
// (a new server can take it at once) and stops the server thread. Returns at once
// whatever state the clients are in (the thread never waits for a client).
int rtsp_del_demo(rtsp_demo_handle demo);

#ifdef __cplusplus
}
#endif
