// The streaming pipe as a C camera service uses it: the pipe's and the encoder
// channel's headers compiled as C, their functions linked by their plain names, and
// the RTSP session (livecast.h) brought by this C program, which the C++ stream
// thread calls by its plain names in turn. The stream sends H.264 access units until
// rockit_pipe_rtsp_stop, then tears everything down.

#include "c_check.h"
#include "c_wait.h"
#include "linkage_stream.h"
#include "livecast.h"
#include "media_framework.h"
#include "streamcast.h"

#include <pthread.h>
#include <string.h>

enum { kPacketsWanted = 3 };

static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static int g_up;
static int g_inits;
static int g_deinits;
static int g_packets;
static int g_bad_packets; // no Annex B start code, or no time stamp order

void livecast_init(void)
{
    pthread_mutex_lock(&g_lock);
    g_up = 1;
    ++g_inits;
    pthread_mutex_unlock(&g_lock);
}

void livecast_deinit(void)
{
    pthread_mutex_lock(&g_lock);
    g_up = 0;
    ++g_deinits;
    pthread_mutex_unlock(&g_lock);
}

void livecast_send_live0(const uint8_t *data, int len, uint64_t pts)
{
    static const uint8_t start_code[] = {0, 0, 0, 1};
    static uint64_t last_pts;
    pthread_mutex_lock(&g_lock);
    if (g_up) {
        ++g_packets;
        if (len < 5 || memcmp(data, start_code, sizeof(start_code)) != 0 ||
            (g_packets > 1 && pts <= last_pts))
            ++g_bad_packets;
        last_pts = pts;
    }
    pthread_mutex_unlock(&g_lock);
}

void handle_pipe(int sig)
{
    (void)sig;
}

static int packets_sent(void)
{
    pthread_mutex_lock(&g_lock);
    int packets = g_packets;
    pthread_mutex_unlock(&g_lock);
    return packets;
}

// One rockit_pipe_rtsp_start(0) on a thread of its own.
struct PipeRun {
    pthread_t thread;
    int result;
    int returned; // under g_lock
};

static void *stream(void *arg)
{
    struct PipeRun *run = arg;
    int result = rockit_pipe_rtsp_start(0);
    pthread_mutex_lock(&g_lock);
    run->result = result;
    run->returned = 1;
    pthread_mutex_unlock(&g_lock);
    return NULL;
}

static void start(struct PipeRun *run)
{
    run->result = -12345;
    run->returned = 0;
    C_CHECK_EQ(pthread_create(&run->thread, NULL, stream, run), 0);
}

// The stream thread waits 3000 ms for each packet and ends the stream when none comes:
// on a loaded machine the encoder's first 1080p picture has taken longer, and the pipe
// then ended by itself after its teardown. It is started again, its counts forgotten.
static int flowing_or_failed(void *arg)
{
    struct PipeRun *run = arg;
    if (packets_sent() >= kPacketsWanted)
        return 1;
    pthread_mutex_lock(&g_lock);
    int returned = run->returned;
    pthread_mutex_unlock(&g_lock);
    if (!returned)
        return 0;
    C_CHECK_EQ(pthread_join(run->thread, NULL), 0);
    if (run->result != 0)
        return 1;
    pthread_mutex_lock(&g_lock);
    g_inits = g_deinits = g_packets = g_bad_packets = 0;
    pthread_mutex_unlock(&g_lock);
    start(run);
    return 0;
}

int main(void)
{
    C_CHECK_EQ(test_framework_start(), RK_SUCCESS);
    struct PipeRun run;
    start(&run);
    C_CHECK(c_wait_until(flowing_or_failed, &run, "the stream's first packets"));
    C_CHECK(packets_sent() >= kPacketsWanted);
    C_CHECK(ctx != NULL && ctx->venc[0].thread_fn == streamcast_get_stream);
    rockit_pipe_rtsp_stop();
    C_CHECK_EQ(pthread_join(run.thread, NULL), 0);

    C_CHECK_EQ(run.result, 0);
    C_CHECK_EQ(g_bad_packets, 0);
    C_CHECK_EQ(g_inits, 1);
    C_CHECK_EQ(g_deinits, 1);
    C_CHECK_EQ(g_up, 0);
    C_CHECK_EQ(RK_MPI_VENC_DestroyChn(0), RK_ERR_VENC_UNEXIST);
    C_CHECK_EQ(test_framework_stop(), RK_SUCCESS);
    return 0;
}
