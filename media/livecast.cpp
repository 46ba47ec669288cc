// The streaming path's live RTSP session over the RTSP server library.

#include "livecast.h"

#include "rockit.h"
#include "rtsp_demo.h"
#include "signal_note.h"

#include <pthread.h>
#include <signal.h>
#include <string.h>

// Module state. Only livecast_init and livecast_deinit write the handles, and only
// while no send can be in progress (the streaming pipe's order), so sends test them
// without the mutex.
rtsp_demo_handle g_rtsplive = NULL;
rtsp_session_handle g_rtsp_session_0 = NULL;
// Makes each transmit-then-event-step pair indivisible against any other sender.
pthread_mutex_t g_rtsp_mutex = PTHREAD_MUTEX_INITIALIZER;

namespace {

constexpr int kRtspPort = 554;
constexpr const char *kLivePath = "/live/0";

// The SIGPIPEs that handle_pipe caught and nobody has logged yet.
signal_note g_pipe_note;

// For the rest of the process: a client that closed its connection no longer ends
// the program when the library writes to it.
void livecast_get_sigpipe(void)
{
    struct sigaction action;
    memset(&action, 0, sizeof(action));
    action.sa_handler = handle_pipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGPIPE, &action, NULL);
}

// handle_pipe's line for each SIGPIPE it caught since the last call. A SIGPIPE comes
// from a write to a connection that its client closed, on the thread that wrote.
void log_pipe_signals(void)
{
    signal_caught caught;
    while (signal_note_take(&g_pipe_note, &caught))
        RK_LOG(RK_LOG_LEVEL_INFO, RK_LOG_MODULE_WORD, "\33[32m\33[1m%s sig = %d\n\33[0m",
               caught.func, caught.line, caught.func, caught.signo);
}

} // namespace

void handle_pipe(int sig)
{
    signal_note_record(&g_pipe_note, sig, __FUNCTION__, __LINE__);
}

void livecast_init(void)
{
    RK_LOGI("%s\n", __FUNCTION__);
    livecast_get_sigpipe();
    g_rtsplive = create_rtsp_demo(kRtspPort);
    g_rtsp_session_0 = rtsp_new_session(g_rtsplive, kLivePath);
    rtsp_set_video(g_rtsp_session_0, RTSP_CODEC_H264, NULL, 0);
    uint64_t reltime = rtsp_get_reltime();
    uint64_t ntptime = rtsp_get_ntptime();
    rtsp_sync_video_ts(g_rtsp_session_0, reltime, ntptime);
}

void livecast_deinit(void)
{
    RK_LOGI("%s\n", __FUNCTION__);
    if (g_rtsp_session_0 != NULL) {
        rtsp_del_session(g_rtsp_session_0);
        g_rtsp_session_0 = NULL;
    }
    if (g_rtsplive != NULL) {
        rtsp_del_demo(g_rtsplive);
        g_rtsplive = NULL;
    }
    // What the teardown's writes to closed connections raised.
    log_pipe_signals();
}

void livecast_send_live0(const uint8_t *data, int len, uint64_t pts)
{
    if (g_rtsplive == NULL || g_rtsp_session_0 == NULL)
        return;
    pthread_mutex_lock(&g_rtsp_mutex);
    rtsp_tx_video(g_rtsp_session_0, data, len, pts);
    rtsp_do_event(g_rtsplive);
    pthread_mutex_unlock(&g_rtsp_mutex);
    log_pipe_signals();
}
