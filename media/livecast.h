#pragma once
// The streaming path's live RTSP session: one server on TCP port 554 with one session
// at "/live/0", fed one encoded H.264 frame at a time.
//
// livecast_init and livecast_deinit run on the streaming pipe's thread, before its
// stream thread starts and after it has ended; livecast_send_live0 runs on the stream
// thread. The handles are module state with no lock of their own: deinit must not run
// while a send can be in progress.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Starts the server and its session (installing the process's SIGPIPE handler first).
// Failures of the server library are not reported: a server that could not start
// leaves the module sending nothing.
void livecast_init(void);

// Deletes the session, then the server, whichever exists. Safe to call again.
void livecast_deinit(void);

// Sends one access unit of `len` bytes with the encoder's time stamp `pts` to every
// client, then runs the server's pending work; returns when the library is done with
// `data`. Does nothing while no server and session exist.
void livecast_send_live0(const uint8_t *data, int len, uint64_t pts);

// The SIGPIPE handler, so a client that went away does not end the process. It only
// notes the signal: its line ("handle_pipe sig = 13") is logged by the next
// livecast_send_live0 after its frame, or by livecast_deinit, whichever comes first.
void handle_pipe(int sig);

#ifdef __cplusplus
}
#endif
