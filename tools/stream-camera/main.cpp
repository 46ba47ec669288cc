// stream-camera: the streaming pipe on camera 0 of the simulation, served at
// rtsp://127.0.0.1:554/live/0 until SIGINT (Ctrl-C) or SIGTERM, which ends the stream
// after its next packet and waits for the pipe's clean teardown. PANEL_SENSOR0_Y4M makes
// the sensor play a Y4M file instead of its test picture.

#include "linkage_stream.h"
#include "port_probe.h"
#include "stream_stopper.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kCamera = 0;
constexpr int kPort = 554;
constexpr const char *kUrl = "rtsp://127.0.0.1:554/live/0";

void print_usage(FILE *to, const char *name)
{
    std::fprintf(to,
                 "usage: %s [--help | -h]\n"
                 "\n"
                 "Streams camera 0 of the simulation (its test picture, or the 4:2:0 Y4M\n"
                 "file that PANEL_SENSOR0_Y4M names, played in a loop) as H.264 High\n"
                 "profile, 1920x1080, CBR 1024 kbit/s, at\n"
                 "  %s\n"
                 "until Ctrl-C (SIGINT) or SIGTERM, which ends the stream after its next\n"
                 "packet and waits for the pipe's teardown.\n"
                 "\n"
                 "It serves TCP port %d on every IPv4 address. A port below 1024 needs root,\n"
                 "or net.ipv4.ip_unprivileged_port_start lowered to %d or below\n"
                 "(sysctl -w net.ipv4.ip_unprivileged_port_start=%d). When the port cannot be\n"
                 "served (another program has it, or no right to it) it says so and ends\n"
                 "with status 1, without streaming.\n",
                 name, kUrl, kPort, kPort, kPort);
}

// Why the port cannot be served, and what would let it.
void explain_port(int error)
{
    std::fprintf(stderr, "stream-camera: cannot listen on TCP port %d: %s\n", kPort,
                 std::strerror(error));
    if (error == EACCES)
        std::fprintf(stderr,
                     "stream-camera: run it as root, or lower "
                     "net.ipv4.ip_unprivileged_port_start to %d\n",
                     kPort);
    else if (error == EADDRINUSE)
        std::fprintf(stderr, "stream-camera: another program serves it ('ss -ltnp' names it)\n");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1) {
        const bool help =
            argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
        if (!help)
            std::fprintf(stderr, "stream-camera: unknown argument %s\n", argv[1]);
        print_usage(help ? stdout : stderr, argv[0]);
        return help ? 0 : 2;
    }
    // A stream that no client could reach is not started at all.
    const int port_error = port_probe_listen(kPort);
    if (port_error != 0) {
        explain_port(port_error);
        return 1;
    }
    StreamStopper stopper(rockit_pipe_rtsp_stop);
    std::printf("stream-camera: %s (Ctrl-C stops)\n", kUrl);
    std::fflush(stdout);
    if (RK_MPI_SYS_Init() != RK_SUCCESS) {
        std::fprintf(stderr, "stream-camera: the media framework did not start\n");
        return 1;
    }
    const int ret = stopper.run([] { return rockit_pipe_rtsp_start(kCamera); });
    RK_MPI_SYS_Exit();
    if (ret != 0) {
        std::fprintf(stderr, "stream-camera: the stream failed with %d (0x%x)\n", ret,
                     static_cast<unsigned>(ret));
        return 1;
    }
    std::printf("stream-camera: stopped\n");
    return 0;
}
