// The streaming pipe as a C camera service uses it: the pipe's and the encoder
// channel's headers compiled as C, their functions linked by their plain names, and
// the RTSP session (livecast.h) brought by this C program, which the C++ stream
// thread calls by its plain names in turn. The stream sends H.264 access units until
// rockit_pipe_rtsp_stop, then tears everything down.

#include "c_check.h"
#include "linkage_stream.h"
#include "livecast.h"
#include "streamcast.h"

#include <pthread.h>
#include <string.h>
#include <time.h>

// Generous for a sanitizer or emulated build on a loaded machine; a working pipe sends
// its first packets within a second.
enum { kDeadlineSeconds = 60, kPacketsWanted = 3 };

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

static void *stream(void *result)
{
    *(int *)result = rockit_pipe_rtsp_start(0);
    return NULL;
}

int main(void)
{
    C_CHECK_EQ(RK_MPI_SYS_Init(), RK_SUCCESS);
    int result = -12345;
    pthread_t thread;
    C_CHECK_EQ(pthread_create(&thread, NULL, stream, &result), 0);

    const time_t give_up = time(NULL) + kDeadlineSeconds;
    while (packets_sent() < kPacketsWanted && time(NULL) < give_up) {
        const struct timespec pause = {0, 5 * 1000 * 1000};
        nanosleep(&pause, NULL);
    }
    C_CHECK(packets_sent() >= kPacketsWanted);
    C_CHECK(ctx != NULL && ctx->venc[0].thread_fn == streamcast_get_stream);
    rockit_pipe_rtsp_stop();
    C_CHECK_EQ(pthread_join(thread, NULL), 0);

    C_CHECK_EQ(result, 0);
    C_CHECK_EQ(g_bad_packets, 0);
    C_CHECK_EQ(g_inits, 1);
    C_CHECK_EQ(g_deinits, 1);
    C_CHECK_EQ(g_up, 0);
    C_CHECK_EQ(RK_MPI_VENC_DestroyChn(0), RK_ERR_VENC_UNEXIST);
    C_CHECK_EQ(RK_MPI_SYS_Exit(), RK_SUCCESS);
    return 0;
}
