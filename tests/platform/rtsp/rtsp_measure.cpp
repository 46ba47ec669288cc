// Measures the RTSP server stand-in's goals on loopback; not a test. Run it in a private
// network namespace (it serves port 554), e.g. tests/netns-run build/bin/rtsp_measure ...
// Its modes are in kUsage below (rtsp_measure --help).
#include "h264_clip.h"
#include "reference_server.h"
#include "live_players.h"
#include "live_stream_rig.h"
#include "rtsp_wire_client.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <fstream>
#include <random>
#include <sstream>
#include <arpa/inet.h>
#include <gst/gst.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Encodes the 1080p clip on the first call only and keeps it for the life of the process. The
// initialisation of a function-local static runs once even if several threads call at the same
// time. With 240 frames and a GOP of 60, the clip holds four GOPs.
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

// Uses the steady clock, so a change to the system time during a run does not skew any
// measurement.
double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Returns the user plus system CPU time of the whole process, all threads together. The two
// microsecond parts are summed before dividing, so a carry past a second comes out right: 0.6 s
// plus 0.7 s gives 1.3 s.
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
    // Seconds from the first time the server counted a client to ffmpeg's exit.
    double from_request = 0;
    // Seconds from spawning ffmpeg to its exit, so ffmpeg's own start-up is included.
    double whole_run = 0;
};

// Spawns ffmpeg and polls every 2 ms until it exits or the deadline passes. The first poll that
// finds a client at the server is taken as the connection time, so from_request is only as fine as
// that 2 ms step. The run fails if wait_exit reports no exit, if the exit status is non-zero, or
// if no client was ever seen.
bool play_first_frame(const LiveStreamRig &rig, const char *transport, FirstFrame *out)
{
    Clock::time_point start = Clock::now();
    ChildProcess player({"ffmpeg", "-nostdin", "-v", "error", "-rtsp_transport", transport, "-i",
                         kLiveUrl, "-frames:v", "1", "-f", "null", "-"},
                        {}, player_output_dir());
    Clock::time_point connected{};
    while (player.running() && seconds_since(start) < test_wait::kDeadline.count()) {
        // The zero time_point stands for "not yet seen", so only the first sighting is kept.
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

// Returns true when any NAL unit type that rtp_h264_nal_types finds in the RTP payload is 5, which
// is an IDR slice in H.264.
bool payload_starts_idr(const InterleavedPacket &packet, const RtpHeader &rtp)
{
    for (int type : rtp_h264_nal_types(&packet.data[rtp.payload_offset],
                                       packet.data.size() - rtp.payload_offset))
        if (type == 5)
            return true;
    return false;
}

// The server's own part: from connecting to the last packet of the first frame (with
// `key_frame`, of the first key frame), for a client that only reads (RTSP over TCP,
// RTP interleaved).
bool receive_first_frame(double *seconds, bool key_frame = false)
{
    // The clock starts before connect, so the TCP connection and the whole PLAY exchange count
    // toward the result.
    Clock::time_point start = Clock::now();
    RtspWireClient client;
    // play returns an empty string on success. Any other value means the exchange failed.
    if (!client.connect(554) || !client.play(kLiveUrl).empty())
        return false;
    InterleavedPacket packet;
    RtpHeader rtp;
    // Without key_frame, every packet counts from the start, so the first marker bit ends the
    // wait. With key_frame, counting starts at the first packet that carries an IDR, so only the
    // marker that closes that key frame ends it.
    bool counts = !key_frame;
    while (client.next_packet(&packet, test_wait::kDeadline)) {
        // Only interleaved channel 0 is used as video here. Other channels, and packets that do
        // not parse as RTP, are skipped.
        if (packet.channel != 0 || !rtp_parse(packet.data, &rtp))
            continue;
        counts = counts || payload_starts_idr(packet, rtp);
        // The RTP marker bit flags the last packet of an access unit, so at this point the whole
        // frame has arrived.
        if (counts && rtp.marker) {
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

// Writes the clip's access units back to back into a temporary file, with no length prefix, so
// ffmpeg can open it as a plain H.264 file. This gives the player's start-up and file decode cost
// without any network.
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
    // The temporary file is removed only after both medians have been taken, because the second
    // one reads it.
    std::remove(path);
}

// Takes the vector by value, so the sort does not reorder the caller's data. It uses the same
// middle-pair rule as whole_run_median: for four values it averages [1] and [2].
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return (values[(n - 1) / 2] + values[n / 2]) / 2;
}

int measure_first_frame(int runs)
{
    LiveStreamRig rig(full_hd_clip());
    // Lets the live stream run for 3 s before the first player joins.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    // The fixed seed makes the sequence of pauses, and so the join points, the same each time the
    // tool runs.
    std::mt19937 random(42);
    // Pauses are drawn from 0 to 2400 ms. At the 25 fps and GOP of 60 stated in kUsage, one GOP
    // lasts 60/25 = 2.4 s, so the joins spread over a whole GOP.
    std::uniform_int_distribution<int> pause_ms(0, 2400);
    for (const char *transport : {"udp", "tcp"}) {
        std::vector<double> from_request;
        std::vector<double> whole_run;
        for (int run = 0; run < runs; ++run) {
            std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms(random)));
            // Read just before the join. The printout reports it as how many frames past a key
            // frame the player joined.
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
    // Third phase: the raw client, timed the same way. The random generator keeps going, so these
    // pauses differ from the ffmpeg ones.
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

// Even-numbered clients use UDP and odd-numbered ones use TCP, so 16 clients split 8 and 8. `-c
// copy` only copies the stream, so the clients do not decode.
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
    // Waits until the rig reports as many feeds as clients were started. If it never does, the
    // tool reports how many got that far.
    if (!test_wait::until([&] { return rig.stats().feeds == count; }, [] { return ""; })) {
        std::fprintf(stderr, "only %d of %d clients play\n", rig.stats().feeds, count);
        return 1;
    }
    // Two more seconds of settling keep the clients' start-up out of the measured window.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // The stats, the feeder's sent count and the CPU time are all snapshotted here. Every figure
    // printed below is the difference across the window.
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
    // The printout treats the longest_send count as microseconds, hence the division by 1000 to
    // get milliseconds.
    std::printf("longest rtsp_tx_video + rtsp_do_event: %.3f ms (frame interval 40 ms)\n",
                rig.feeder().longest_send().count() / 1000.0);
    // The result is a share of one core and can go above 100% when several threads are busy. For
    // example, 10 s of CPU in 20 s of wall time prints 50%.
    std::printf("CPU of the server side: %.1f%% of one core\n", 100.0 * cpu / wall);
    return 0;
}

const char *const kUsage =
    "usage: rtsp_measure MODE [ARGUMENTS]   (serves port 554: run it in tests/netns-run)\n"
    "  first-frame [runs=10]\n"
    "      ffmpeg's time from its request to its first decoded frame, over UDP and TCP,\n"
    "      joining at random points of a GOP of 60 (1080p, 25 fps, 1 Mbit/s); then the\n"
    "      server's own part seen by a raw RTSP client, and ffmpeg's own start-up\n"
    "  clients [count=16] [seconds=20]\n"
    "      that many ffmpeg clients (half UDP, half TCP, no decoding) on the stand-in in\n"
    "      this process: longest rtsp_tx_video call, frames dropped, CPU of this process\n"
    "  compare [clients=64] [seconds=30] [rounds=2]\n"
    "      side by side, in alternating rounds, the stand-in and GStreamer's own RTSP\n"
    "      server (one shared media) serving the same 1080p clip, each in a process of\n"
    "      its own with that many ffmpeg clients: CPU and threads of the server process,\n"
    "      clients lost, and a late joiner's time (among the clients) from connecting to\n"
    "      its whole first key frame (raw RTSP client over TCP); medians at the end\n"
    "  serve CLIP_FILE|- stand-in|reference\n"
    "      serves the clip (written by compare; -: a small one made now) at\n"
    "      rtsp://127.0.0.1:554/live/0 until SIGINT or SIGTERM\n"
    "  gst-play udp|tcp [frames=100]\n"
    "      plays rtsp://127.0.0.1:554/live/0 with GStreamer's rtspsrc, rtph264depay and\n"
    "      openh264dec; exits 0 when that many frames were decoded without an error\n"
    "  -h, --help\n"
    "      this text\n";

// Length-prefixed access units, so that the processes that serve a clip need not
// encode it again.
bool write_clip(const H264Clip &clip, const std::string &path)
{
    // Each unit is written as a 4-byte size in host byte order, followed by the unit's bytes.
    // read_clip reads the size back the same way.
    std::ofstream out(path, std::ios::binary);
    for (const std::vector<uint8_t> &unit : clip.units) {
        uint32_t size = uint32_t(unit.size());
        out.write(reinterpret_cast<const char *>(&size), sizeof(size));
        out.write(reinterpret_cast<const char *>(unit.data()), std::streamsize(unit.size()));
    }
    // Returns false if the file could not be opened or any write failed.
    return bool(out);
}

H264Clip read_clip(const std::string &path)
{
    H264Clip clip;
    // The file stores no GOP length, so it is set to 60, the value full_hd_clip encodes with.
    clip.gop = 60;
    std::ifstream in(path, std::ios::binary);
    uint32_t size = 0;
    // Reading stops at end of file. It also stops at a unit whose bytes run short, and that unit
    // is dropped. A missing or empty file gives a clip with no units, which serve reports.
    while (in.read(reinterpret_cast<char *>(&size), sizeof(size))) {
        std::vector<uint8_t> unit(size);
        if (!in.read(reinterpret_cast<char *>(unit.data()), size))
            break;
        clip.units.push_back(std::move(unit));
    }
    return clip;
}

// Serves until SIGINT or SIGTERM.
int serve(const std::string &path, const std::string &which)
{
    // SIGINT and SIGTERM are blocked before any server thread starts. New threads inherit the
    // mask, so the signal stays pending for sigwait below and does not take its default action of
    // ending the process.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    // Static storage keeps the clip alive until the process exits. "-" makes a clip from the
    // default spec instead of reading a file.
    static const H264Clip clip = path == "-" ? h264_clip_make(H264ClipSpec{}) : read_clip(path);
    if (clip.units.empty()) {
        std::fprintf(stderr, "no clip in %s\n", path.c_str());
        return 1;
    }
    std::unique_ptr<LiveStreamRig> stand_in;
    std::unique_ptr<ReferenceServer> reference;
    // An unknown `which` leaves both pointers null and ends in "nothing serves".
    if (which == "stand-in")
        stand_in = std::make_unique<LiveStreamRig>(clip);
    else if (which == "reference")
        reference = ReferenceServer::start(clip);
    if ((stand_in == nullptr || !stand_in->serving()) && reference == nullptr) {
        std::fprintf(stderr, "%s: nothing serves\n", which.c_str());
        return 1;
    }
    int signo = 0;
    // Blocks until one of the two signals arrives. Returning then destroys whichever server was
    // started.
    sigwait(&stop_signals, &signo);
    return 0;
}

struct ProcessUse {
    double cpu_seconds = 0;
    int threads = 0;
};

// Reads /proc/<pid>/stat. The process name sits in parentheses and may itself contain spaces or
// ')', so parsing starts after the last ')'; the +2 skips ") ". If the process is gone, the text
// is empty and zeros are returned.
ProcessUse process_use(pid_t pid)
{
    ProcessUse use;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t name_end = text.rfind(')');
    if (name_end == std::string::npos)
        return use;
    std::istringstream fields(text.substr(name_end + 2));
    std::string field;
    double ticks = 0;
    // From the state (field 3): utime and stime are fields 14 and 15, threads 20.
    for (int i = 3; i <= 20 && fields >> field; ++i) {
        if (i == 14 || i == 15)
            ticks += std::strtod(field.c_str(), nullptr);
        if (i == 20)
            use.threads = std::atoi(field.c_str());
    }
    // utime and stime are counted in clock ticks, so dividing by _SC_CLK_TCK gives seconds.
    use.cpu_seconds = ticks / double(sysconf(_SC_CLK_TCK));
    return use;
}

// Returns true only when an OPTIONS request on port 554 is answered with status 200.
bool port_answers()
{
    RtspWireClient client;
    return client.connect(554) && client.request("OPTIONS", kLiveUrl).status == 200;
}

struct Round {
    double cpu_share = 0; // of one core
    int threads = 0;
    int clients_lost = 0;
    // Holds at most 300 characters of that client's error output.
    std::string lost_said; // what the first lost client said
    // Median of three late joins, in seconds from connecting to the end of the first whole key
    // frame.
    double key_frame_s = 0;
};

bool measure_round(const std::string &clip_path, const char *which, int count, int seconds,
                   Round *out)
{
    // Runs this same binary again in serve mode. The server then has a process of its own, whose
    // CPU and threads /proc reports apart from the clients and this tool.
    ChildProcess server({"/proc/self/exe", "serve", clip_path, which}, {}, player_output_dir());
    // Polls until the port answers or the server exits. The later running() check makes an early
    // exit count as a failure rather than a start.
    if (!test_wait::until([&] { return port_answers() || !server.running(); },
                          [] { return "no answer on port 554"; }) ||
        !server.running()) {
        std::fprintf(stderr, "%s did not start: %s\n", which, server.errors().c_str());
        return false;
    }
    std::vector<std::unique_ptr<ChildProcess>> clients;
    for (int i = 0; i < count; ++i)
        clients.push_back(std::make_unique<ChildProcess>(
            player_command({"ffmpeg", "-nostdin", "-v", "error", "-rtsp_transport",
                            i % 2 == 0 ? "udp" : "tcp", "-timeout", "10000000", "-i", kLiveUrl,
                            "-c", "copy", "-f", "null", "-"}),
            std::vector<std::string>{}, player_output_dir()));
    // Gives the ffmpeg clients five seconds to connect and start playing before anything is
    // measured.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    // Late joiners among the clients, at different points of the GOP.
    std::vector<double> joins;
    // Three raw-client joins, 700 ms apart, so they land at different points of the GOP. Any one
    // that fails ends the round.
    for (int i = 0; i < 3; ++i) {
        double join = 0;
        if (!receive_first_frame(&join, true))
            return false;
        joins.push_back(join);
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
    }
    // CPU is sampled only after the joins, so the window covers steady serving alone.
    ProcessUse before = process_use(server.pid());
    Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    ProcessUse after = process_use(server.pid());
    out->cpu_share = (after.cpu_seconds - before.cpu_seconds) / seconds_since(start);
    out->threads = after.threads;
    out->key_frame_s = median(joins);
    out->clients_lost = 0;
    // A client that is no longer running counts as lost. Only the first lost client's output is
    // kept.
    for (std::unique_ptr<ChildProcess> &client : clients) {
        if (client->running())
            continue;
        if (out->clients_lost++ == 0)
            out->lost_said = client->errors().substr(0, 300);
    }
    clients.clear();
    // The round counts only if the server is still running at its end.
    return server.running();
}

int measure_compare(int count, int seconds, int rounds)
{
    // The clip is written once to a file that every serve process reads, so no server process has
    // to encode it.
    const std::string clip_path = player_output_dir() + "/clip.h264";
    if (full_hd_clip().units.empty() || !write_clip(full_hd_clip(), clip_path))
        return 1;
    std::vector<double> cpu[2], join[2];
    const char *const which[2] = {"stand-in", "reference"};
    for (int round = 0; round < rounds; ++round) {
        for (int w = 0; w < 2; ++w) {
            Round result;
            if (!measure_round(clip_path, which[w], count, seconds, &result))
                return 1;
            cpu[w].push_back(result.cpu_share);
            join[w].push_back(result.key_frame_s);
            std::printf("round %d %-9s: %d clients, CPU %5.1f%% of a core, %3d threads, %d "
                        "clients lost; late joiner's key frame %.1f ms after connecting\n",
                        round, which[w], count, 100 * result.cpu_share, result.threads,
                        result.clients_lost, 1000 * result.key_frame_s);
            if (result.clients_lost > 0)
                std::printf("  the first lost client said: %s\n", result.lost_said.c_str());
            std::fflush(stdout);
        }
    }
    std::printf("median CPU: stand-in %.1f%%, GStreamer %.1f%% (%.2fx); late joiner's key frame: "
                "stand-in %.1f ms, GStreamer %.1f ms\n",
                100 * median(cpu[0]), 100 * median(cpu[1]), median(cpu[0]) / median(cpu[1]),
                1000 * median(join[0]), 1000 * median(join[1]));
    return 0;
}

int gst_play(const std::string &transport, int frames)
{
    GError *error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error)) {
        std::fprintf(stderr, "GStreamer does not start: %s\n", error->message);
        return 1;
    }
    std::string launch = std::string("rtspsrc location=") + kLiveUrl + " protocols=" + transport +
                         " ! rtph264depay ! h264parse ! openh264dec ! fakesink name=sink "
                         "signal-handoffs=true";
    GstElement *pipeline = gst_parse_launch(launch.c_str(), &error);
    if (pipeline == nullptr) {
        std::fprintf(stderr, "%s\n", error->message);
        return 1;
    }
    // The handoff callback is a capture-free lambda, turned into a plain function pointer by the
    // unary +, so it cannot capture a local. The counter is static instead, and atomic because
    // handoff arrives on a streaming thread.
    static std::atomic<int> decoded{0};
    GstElement *sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    g_signal_connect(
        sink, "handoff",
        G_CALLBACK(+[](GstElement *, GstBuffer *, GstPad *, gpointer) { decoded.fetch_add(1); }),
        nullptr);
    // gst_bin_get_by_name returned a new reference. The pipeline keeps its own, so this one is
    // released once the signal is connected.
    gst_object_unref(sink);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus *bus = gst_element_get_bus(pipeline);
    Clock::time_point start = Clock::now();
    int status = 1;
    // Gives up after 30 s with status 1. An error or end-of-stream message also leaves status 1,
    // even when end-of-stream comes after some frames.
    while (seconds_since(start) < 30) {
        // Waits at most 100 ms, so the decoded count is checked at least ten times a second.
        GstMessage *message = gst_bus_timed_pop_filtered(
            bus, 100 * GST_MSECOND, GstMessageType(GST_MESSAGE_ERROR | GST_MESSAGE_EOS));
        if (message != nullptr) {
            GError *failure = nullptr;
            if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
                gst_message_parse_error(message, &failure, nullptr);
                std::fprintf(stderr, "error: %s\n", failure->message);
                g_clear_error(&failure);
            }
            gst_message_unref(message);
            break;
        }
        if (decoded.load() >= frames) {
            status = 0;
            break;
        }
    }
    std::printf("rtspsrc over %s: %d frames decoded in %.1f s\n", transport.c_str(), decoded.load(),
                seconds_since(start));
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(bus);
    gst_object_unref(pipeline);
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    // Uses atoi, so an argument that is not a number gives 0 rather than the fallback.
    auto number = [&](int index, int fallback) {
        return argc > index ? std::atoi(argv[index]) : fallback;
    };
    if (mode == "-h" || mode == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (mode == "first-frame")
        return measure_first_frame(number(2, 10));
    if (mode == "clients")
        return measure_clients(number(2, 16), number(3, 20));
    if (mode == "compare")
        return measure_compare(number(2, 64), number(3, 30), number(4, 2));
    if (mode == "serve" && argc > 3)
        return serve(argv[2], argv[3]);
    if (mode == "gst-play" && argc > 2)
        return gst_play(argv[2], number(3, 100));
    // An unknown mode, or serve or gst-play without their arguments, prints the usage to standard
    // error and exits with 2.
    std::fputs(kUsage, stderr);
    return 2;
}
