// Measures the RTSP server's goals on loopback; not a test. Run it in a private
// network namespace (it serves port 554):
//   tests/netns-run build/bin/rtsp_measure first-frame [runs]
//     time from the request of `ffmpeg -i rtsp://127.0.0.1:554/live/0 -frames:v 1`
//     (its connection reaching the server) to its first decoded frame (its exit), over
//     UDP and over TCP, joining at random points of a GOP of 60 at 25 fps (1080p,
//     1 Mbit/s); prints every run and the median; then the server's own part, seen by a
//     raw RTSP client, and ffmpeg's own part (start-up, first frame from a file).
//   tests/netns-run build/bin/rtsp_measure clients [count] [seconds]
//     that many clients (half UDP, half TCP, receiving without decoding) on the same
//     stream; prints the longest rtsp_tx_video call against the 40 ms frame interval
//     and the CPU time of this process (server, its pipelines and the feeding thread)
//     as a share of one core.

#include "h264_clip.h"
#include "live_players.h"
#include "live_stream_rig.h"
#include "rtsp_wire_client.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

const H264Clip &full_hd_clip()
{
    static const H264Clip made = [] {
        H264ClipSpec spec;
        spec.width = 1920;
        spec.height = 1080;
        spec.frames = 240;
        spec.gop = 60;
        spec.kbps = 1024;
        spec.preset = "veryfast";
        std::fprintf(stderr, "encoding %d frames of 1080p...\n", spec.frames);
        return h264_clip_make(spec);
    }();
    return made;
}

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double cpu_seconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One run of `ffmpeg -i <url> -frames:v 1`: from its RTSP connection reaching the server
// to its exit, which follows its first decoded frame at once (ffmpeg's own start-up,
// up to a second on a loaded machine, is left out), and the whole run.
struct FirstFrame {
    double from_request = 0;
    double whole_run = 0;
};

bool play_first_frame(const LiveStreamRig &rig, const char *transport, FirstFrame *out)
{
    Clock::time_point start = Clock::now();
    ChildProcess player({"ffmpeg", "-nostdin", "-v", "error", "-rtsp_transport", transport, "-i",
                         kLiveUrl, "-frames:v", "1", "-f", "null", "-"},
                        {}, player_output_dir());
    Clock::time_point connected{};
    while (player.running() && seconds_since(start) < test_wait::kDeadline.count()) {
        if (connected == Clock::time_point{} && rtsp_test_client_count(rig.server()) > 0)
            connected = Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Clock::time_point ended = Clock::now();
    int status = -1;
    if (!player.wait_exit(&status) || status != 0 || connected == Clock::time_point{}) {
        std::fprintf(stderr, "%s: player failed (wait status %d): %s\n", transport, status,
                     player.errors().c_str());
        return false;
    }
    out->from_request = std::chrono::duration<double>(ended - connected).count();
    out->whole_run = std::chrono::duration<double>(ended - start).count();
    return true;
}

// The server's own part: from connecting to the last packet of the first frame, for a
// client that only reads (RTSP over TCP, RTP interleaved).
bool receive_first_frame(double *seconds)
{
    Clock::time_point start = Clock::now();
    RtspWireClient client;
    if (!client.connect(554) || !client.play(kLiveUrl).empty())
        return false;
    InterleavedPacket packet;
    RtpHeader rtp;
    while (client.next_packet(&packet, test_wait::kDeadline)) {
        if (packet.channel == 0 && rtp_parse(packet.data, &rtp) && rtp.marker) {
            *seconds = seconds_since(start);
            return true;
        }
    }
    return false;
}

// The player's own part, for comparison: the whole run of ffmpeg doing nothing but
// start (`-version`), and decoding the first frame of the same clip from a file.
double whole_run_median(const std::vector<std::string> &argv, int runs)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        Clock::time_point start = Clock::now();
        ChildProcess player(argv, {}, player_output_dir());
        int status = -1;
        player.wait_exit(&status);
        times.push_back(seconds_since(start));
    }
    std::sort(times.begin(), times.end());
    return (times[(runs - 1) / 2] + times[runs / 2]) / 2;
}

void measure_player_alone(int runs)
{
    char path[] = "/tmp/rtsp-measure-XXXXXX";
    int fd = mkstemp(path);
    for (const std::vector<uint8_t> &unit : full_hd_clip().units)
        (void)!write(fd, unit.data(), unit.size());
    close(fd);
    std::printf("ffmpeg alone: start-up (-version) median %.3f s; first frame of the clip "
                "from a file, whole run, median %.3f s\n",
                whole_run_median({"ffmpeg", "-nostdin", "-v", "error", "-version"}, runs),
                whole_run_median({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-frames:v", "1",
                                  "-f", "null", "-"},
                                 runs));
    std::remove(path);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return (values[(n - 1) / 2] + values[n / 2]) / 2;
}

int measure_first_frame(int runs)
{
    LiveStreamRig rig(full_hd_clip());
    std::this_thread::sleep_for(std::chrono::seconds(3));
    std::mt19937 random(42);
    std::uniform_int_distribution<int> pause_ms(0, 2400);
    for (const char *transport : {"udp", "tcp"}) {
        std::vector<double> from_request;
        std::vector<double> whole_run;
        for (int run = 0; run < runs; ++run) {
            std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms(random)));
            int cached = rig.stats().cached_frames;
            FirstFrame times;
            if (!play_first_frame(rig, transport, &times))
                return 1;
            from_request.push_back(times.from_request);
            whole_run.push_back(times.whole_run);
            std::printf("%s run %2d: %.3f s from the request (%.3f s with ffmpeg's start-up), "
                        "joined %2d frames after a key frame\n",
                        transport, run, times.from_request, times.whole_run, cached);
        }
        std::printf("%s: median %.3f s from the request to the first decoded frame "
                    "(min %.3f, max %.3f); whole run median %.3f s\n",
                    transport, median(from_request),
                    *std::min_element(from_request.begin(), from_request.end()),
                    *std::max_element(from_request.begin(), from_request.end()), median(whole_run));
    }
    std::vector<double> server_part;
    for (int run = 0; run < runs; ++run) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms(random)));
        double seconds = 0;
        if (!receive_first_frame(&seconds))
            return 1;
        server_part.push_back(seconds);
    }
    std::printf("raw RTSP client over TCP: median %.3f s from connecting to the whole first "
                "frame (min %.3f, max %.3f)\n",
                median(server_part), *std::min_element(server_part.begin(), server_part.end()),
                *std::max_element(server_part.begin(), server_part.end()));
    measure_player_alone(runs);
    return 0;
}

int measure_clients(int count, int seconds)
{
    LiveStreamRig rig(full_hd_clip());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::vector<std::unique_ptr<ChildProcess>> clients;
    for (int i = 0; i < count; ++i) {
        clients.push_back(std::make_unique<ChildProcess>(
            std::vector<std::string>{"ffmpeg", "-nostdin", "-v", "error", "-rtsp_transport",
                                     i % 2 == 0 ? "udp" : "tcp", "-i", kLiveUrl, "-c", "copy", "-f",
                                     "null", "-"},
            std::vector<std::string>{}, player_output_dir()));
    }
    if (!test_wait::until([&] { return rig.stats().feeds == count; }, [] { return ""; })) {
        std::fprintf(stderr, "only %d of %d clients play\n", rig.stats().feeds, count);
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    rtsp_test_session_stats before = rig.stats();
    uint64_t sent_before = rig.feeder().sent();
    double cpu_before = cpu_seconds();
    Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    double cpu = cpu_seconds() - cpu_before;
    double wall = seconds_since(start);
    rtsp_test_session_stats after = rig.stats();
    std::printf("%d clients (%d playing at the end), %llu frames in %.1f s\n", count, after.feeds,
                static_cast<unsigned long long>(rig.feeder().sent() - sent_before), wall);
    std::printf("frames handed to clients %llu, dropped %llu\n",
                static_cast<unsigned long long>(after.frames_sent - before.frames_sent),
                static_cast<unsigned long long>(after.frames_dropped - before.frames_dropped));
    std::printf("longest rtsp_tx_video + rtsp_do_event: %.3f ms (frame interval 40 ms)\n",
                rig.feeder().longest_send().count() / 1000.0);
    std::printf("CPU of the server side: %.1f%% of one core\n", 100.0 * cpu / wall);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const char *mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "first-frame") == 0)
        return measure_first_frame(argc > 2 ? std::atoi(argv[2]) : 10);
    if (std::strcmp(mode, "clients") == 0)
        return measure_clients(argc > 2 ? std::atoi(argv[2]) : 16,
                               argc > 3 ? std::atoi(argv[3]) : 20);
    std::fprintf(stderr, "usage: %s first-frame [runs] | clients [count] [seconds]\n", argv[0]);
    return 2;
}
