// stream-camera: the streaming pipe on camera 0 of the simulation, served at
// rtsp://127.0.0.1:554/live/0 until Ctrl-C, which ends the stream after its next packet
// and waits for the pipe's clean teardown. PANEL_SENSOR0_Y4M makes the sensor play a
// Y4M file instead of its test picture.

#include "linkage_stream.h"

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kCamera = 0;

// Only an atomic store: safe in a signal handler.
void on_interrupt(int)
{
    rockit_pipe_rtsp_stop();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1) {
        std::fprintf(stderr,
                     "usage: %s\n  streams camera 0 at rtsp://127.0.0.1:554/live/0 "
                     "until Ctrl-C\n",
                     argv[0]);
        return 2;
    }
    if (RK_MPI_SYS_Init() != RK_SUCCESS) {
        std::fprintf(stderr, "stream-camera: the media framework did not start\n");
        return 1;
    }
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = on_interrupt;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::printf("stream-camera: rtsp://127.0.0.1:554/live/0 (Ctrl-C stops)\n");
    std::fflush(stdout);
    const int ret = rockit_pipe_rtsp_start(kCamera);
    RK_MPI_SYS_Exit();
    if (ret != 0) {
        std::fprintf(stderr, "stream-camera: the stream failed with %d (0x%x)\n", ret,
                     static_cast<unsigned>(ret));
        return 1;
    }
    std::printf("stream-camera: stopped\n");
    return 0;
}
