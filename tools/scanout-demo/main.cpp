// scanout-demo: a moving test picture on the DRM output, 60 frames a second, with the
// screen switched off for one second in every five. Ctrl-C ends it.

#include "demo_picture.h"
#include "demo_usage.h"
#include "scanout.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

constexpr long kFrameNs = 1000000000L / 60;
constexpr uint64_t kCycleFrames = 5 * 60; // screen on for 4 s, off for 1 s
constexpr uint64_t kOffAtFrame = 4 * 60;

volatile std::sig_atomic_t g_running = 1;

void on_sigint(int)
{
    g_running = 0;
}

void next_deadline(timespec *t)
{
    t->tv_nsec += kFrameNs;
    if (t->tv_nsec >= 1000000000L) {
        t->tv_nsec -= 1000000000L;
        t->tv_sec += 1;
    }
}

void switch_screen(uint64_t frame)
{
    const uint64_t in_cycle = frame % kCycleFrames;
    if (in_cycle == kOffAtFrame)
        drm_screen_off();
    else if (in_cycle == 0 && frame != 0)
        drm_screen_on();
}

// Whether the command line asks to run; otherwise the exit status to end with.
bool wants_run(int argc, char **argv, int *status)
{
    const bool simulated = SCANOUT_DEMO_SIMULATED != 0;
    if (argc < 2)
        return true;
    const char *slash = std::strrchr(argv[0], '/');
    const char *program = slash != nullptr ? slash + 1 : argv[0];
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        demo_usage_print(stdout, program, simulated);
        *status = 0;
        return false;
    }
    std::fprintf(stderr, "%s: unknown argument: %s\n", program, argv[1]);
    demo_usage_print(stderr, program, simulated);
    *status = 2;
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    int status = 0;
    if (!wants_run(argc, argv, &status))
        return status;
    struct sigaction sa = {};
    sa.sa_handler = on_sigint;
    sigaction(SIGINT, &sa, nullptr);
    if (drm_init(32, 0) != 0)
        return 1;
    int width = 0, height = 0;
    getdrmresolve(&width, &height);
    const int stride = getdrmwstride();
    std::printf("scanout-demo: %dx%d, stride %d; Ctrl-C ends it\n", width, height, stride);
    std::fflush(stdout);

    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    for (uint64_t frame = 0; g_running; ++frame) {
        switch_screen(frame);
        drm_bo *bo = getdrmdisp();
        demo_picture_draw(static_cast<uint32_t *>(bo->ptr), stride, width, height, frame);
        setdrmdisp(bo);
        next_deadline(&deadline);
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
    }
    drm_deinit();
    return 0;
}
