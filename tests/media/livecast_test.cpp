// The live session wrapper over the RTSP server stand-in: what it starts and stops, the
// two library calls of every frame and the lock around them, its log lines, and the
// process-wide SIGPIPE handler.

#include "livecast.h"

#include "frame_feeder.h"
#include "h264_clip.h"
#include "live_players.h"
#include "media_framework.h"
#include "output_capture.h"
#include "rtsp_demo.h"
#include "rtsp_testing.h"
#include "rtsp_wire_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <future>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

// The module's state, read here and nowhere else.
extern rtsp_demo_handle g_rtsplive;
extern rtsp_session_handle g_rtsp_session_0;
extern pthread_mutex_t g_rtsp_mutex;

// The library calls the module makes, seen through the linker's --wrap: each is recorded,
// then passed on to the library. So is the logger, to see whether a signal handler
// enters it while it is at work.
extern "C" {
void __real_RK_LOG(RK_S32 level, RK_U32 module, const char *fmt, const char *func, RK_U32 line,
                   ...);
void __wrap_RK_LOG(RK_S32 level, RK_U32 module, const char *fmt, const char *func, RK_U32 line,
                   ...);
int __real_rtsp_tx_video(rtsp_session_handle session, const uint8_t *data, int len, uint64_t ts);
int __real_rtsp_do_event(rtsp_demo_handle demo);
int __real_rtsp_del_session(rtsp_session_handle session);
int __real_rtsp_del_demo(rtsp_demo_handle demo);
int __wrap_rtsp_tx_video(rtsp_session_handle session, const uint8_t *data, int len, uint64_t ts);
int __wrap_rtsp_do_event(rtsp_demo_handle demo);
int __wrap_rtsp_del_session(rtsp_session_handle session);
int __wrap_rtsp_del_demo(rtsp_demo_handle demo);
}

namespace {

struct LibraryCall {
    std::string op;
    const void *handle;
    bool under_mutex;
    std::thread::id thread;
};

std::mutex g_calls_mutex;
std::vector<LibraryCall> g_calls;

// Only the module takes g_rtsp_mutex, so "taken" means taken by the caller.
bool rtsp_mutex_taken()
{
    if (pthread_mutex_trylock(&g_rtsp_mutex) != 0)
        return true;
    pthread_mutex_unlock(&g_rtsp_mutex);
    return false;
}

void record(const char *op, const void *handle)
{
    bool taken = rtsp_mutex_taken();
    std::lock_guard<std::mutex> lock(g_calls_mutex);
    g_calls.push_back({op, handle, taken, std::this_thread::get_id()});
}

std::vector<LibraryCall> take_calls()
{
    std::lock_guard<std::mutex> lock(g_calls_mutex);
    return std::move(g_calls);
}

} // namespace

namespace {

// A signal to raise in the middle of the next logger call, as if it came just then.
std::atomic<int> g_signal_inside_log{0};
// Set when a logger call began on a thread where another had not ended.
std::atomic<bool> g_log_reentered{false};
thread_local int t_log_depth = 0;

} // namespace

extern "C" void __wrap_RK_LOG(RK_S32 level, RK_U32 module, const char *fmt, const char *func,
                              RK_U32 line, ...)
{
    if (t_log_depth > 0)
        g_log_reentered.store(true);
    ++t_log_depth;
    char message[1024];
    va_list args;
    va_start(args, line);
    vsnprintf(message, sizeof(message), fmt, args);
    va_end(args);
    if (const int signo = g_signal_inside_log.exchange(0))
        raise(signo);
    __real_RK_LOG(level, module, "%s", func, line, message);
    --t_log_depth;
}

extern "C" int __wrap_rtsp_tx_video(rtsp_session_handle session, const uint8_t *data, int len,
                                    uint64_t ts)
{
    record("rtsp_tx_video", session);
    return __real_rtsp_tx_video(session, data, len, ts);
}

extern "C" int __wrap_rtsp_do_event(rtsp_demo_handle demo)
{
    record("rtsp_do_event", demo);
    return __real_rtsp_do_event(demo);
}

extern "C" int __wrap_rtsp_del_session(rtsp_session_handle session)
{
    record("rtsp_del_session", session);
    return __real_rtsp_del_session(session);
}

extern "C" int __wrap_rtsp_del_demo(rtsp_demo_handle demo)
{
    record("rtsp_del_demo", demo);
    return __real_rtsp_del_demo(demo);
}

namespace {

const H264Clip &clip()
{
    static const H264Clip made = h264_clip_make(H264ClipSpec{});
    return made;
}

void send_unit(size_t index)
{
    const std::vector<uint8_t> &unit = clip().units[index % clip().units.size()];
    livecast_send_live0(unit.data(), int(unit.size()), rtsp_get_reltime());
}

class Livecast : public ::testing::Test {
  protected:
    void SetUp() override
    {
        test_framework_sandbox(); // the module logs; no level file of the machine applies
        ASSERT_FALSE(clip().units.empty());
        take_calls();
    }
    void TearDown() override
    {
        livecast_deinit();
        take_calls();
        EXPECT_EQ(rtsp_test_live_objects(), 0) << "a server or session outlived the test";
    }
};

// A send made while this thread holds the module's mutex: true when it came back.
bool send_returns_while_mutex_held()
{
    pthread_mutex_lock(&g_rtsp_mutex);
    std::future<void> send = std::async(std::launch::async, [] { send_unit(0); });
    bool returned = send.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    pthread_mutex_unlock(&g_rtsp_mutex);
    send.get();
    return returned;
}

TEST_F(Livecast, SendBeforeInitAndAfterDeinitTouchesNothingAndTakesNoLock)
{
    EXPECT_TRUE(send_returns_while_mutex_held()) << "the send before init waited for the mutex";
    EXPECT_TRUE(take_calls().empty()) << "the send before init called the library";

    livecast_init();
    livecast_deinit();
    take_calls();
    EXPECT_TRUE(send_returns_while_mutex_held()) << "the send after deinit waited for the mutex";
    EXPECT_TRUE(take_calls().empty()) << "the send after deinit called the library";
}

TEST_F(Livecast, InitServesLive0OnPort554UntilDeinit)
{
    std::string out = capture_output([&] { livecast_init(); }).out;
    EXPECT_NE(out.find("] I livecast_init("), std::string::npos) << out;
    EXPECT_NE(out.find("\33[1mlivecast_init\33[0m\n"), std::string::npos)
        << "the line is the bare function name: " << out;
    {
        FrameFeeder feeder(clip(), livecast_send_live0);
        ProbedStream stream;
        ASSERT_TRUE(probe_stream(kLiveUrl, "tcp", &stream));
        EXPECT_EQ(stream.codec, "h264");
        EXPECT_EQ(stream.width, clip().width);
        EXPECT_EQ(stream.height, clip().height);
    }
    out = capture_output([&] { livecast_deinit(); }).out;
    EXPECT_NE(out.find("\33[1mlivecast_deinit\33[0m\n"), std::string::npos) << out;
    rtsp_demo_handle next = create_rtsp_demo(554);
    EXPECT_NE(next, nullptr) << "port 554 still taken after deinit";
    rtsp_del_demo(next);
}

// A player that connects between init and the encoder's first frame gets the stream.
TEST_F(Livecast, PlayerThatAsksBeforeTheFirstFrameDecodesTheStream)
{
    livecast_init();
    std::unique_ptr<ChildProcess> player = start_decoder(kLiveUrl, "udp", 25);
    rtsp_test_session_stats stats{};
    ASSERT_TRUE(test_wait::until(
        [&] {
            rtsp_test_session_stats_get(g_rtsp_session_0, &stats);
            return stats.describes_waiting == 1 || !player->running();
        },
        [] { return "the player's DESCRIBE never reached the session"; }));
    ASSERT_EQ(stats.describes_waiting, 1) << "the player ended: " << player->errors();
    FrameFeeder feeder(clip(), livecast_send_live0);
    ASSERT_TRUE(ended_cleanly(player.get()));
    EXPECT_EQ(decoded_frames(player->output()), 25);
}

TEST_F(Livecast, EveryFrameIsFollowedByOneEventStepOnItsServerUnderTheSameHold)
{
    livecast_init();
    take_calls();
    constexpr int kFramesPerThread = 200;
    std::vector<std::thread> senders;
    for (int t = 0; t < 2; ++t) {
        senders.emplace_back([] {
            for (int i = 0; i < kFramesPerThread; ++i)
                send_unit(size_t(i));
        });
    }
    for (std::thread &sender : senders)
        sender.join();
    std::vector<LibraryCall> calls = take_calls();
    ASSERT_EQ(calls.size(), size_t(4 * kFramesPerThread));
    for (size_t i = 0; i < calls.size(); i += 2) {
        SCOPED_TRACE("frame " + std::to_string(i / 2));
        EXPECT_EQ(calls[i].op, "rtsp_tx_video");
        EXPECT_EQ(calls[i].handle, g_rtsp_session_0);
        EXPECT_EQ(calls[i + 1].op, "rtsp_do_event");
        EXPECT_EQ(calls[i + 1].handle, g_rtsplive);
        EXPECT_EQ(calls[i + 1].thread, calls[i].thread) << "another sender came in between";
        EXPECT_TRUE(calls[i].under_mutex && calls[i + 1].under_mutex);
        if (HasFailure())
            break;
    }
    rtsp_test_session_stats stats{};
    ASSERT_EQ(rtsp_test_session_stats_get(g_rtsp_session_0, &stats), 0);
    EXPECT_EQ(stats.frames_taken, uint64_t(2 * kFramesPerThread));
}

TEST_F(Livecast, DeinitDeletesTheSessionThenTheServerAndTheSecondDeinitOnlyLogs)
{
    livecast_init();
    const void *session = g_rtsp_session_0;
    const void *server = g_rtsplive;
    take_calls();
    livecast_deinit();
    std::vector<LibraryCall> calls = take_calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].op, "rtsp_del_session");
    EXPECT_EQ(calls[0].handle, session);
    EXPECT_EQ(calls[1].op, "rtsp_del_demo");
    EXPECT_EQ(calls[1].handle, server);
    EXPECT_EQ(g_rtsp_session_0, nullptr);
    EXPECT_EQ(g_rtsplive, nullptr);

    std::string out = capture_output([&] { livecast_deinit(); }).out;
    EXPECT_EQ(occurrences(out, "livecast_deinit"), 2) << "one line naming it twice: " << out;
    EXPECT_TRUE(take_calls().empty());
}

TEST_F(Livecast, SecondInitLeaksTheFirstServerAndCannotBindPort554)
{
    livecast_init();
    send_unit(0); // a key frame: the first server has a picture to serve
    rtsp_demo_handle first_server = g_rtsplive;
    rtsp_session_handle first_session = g_rtsp_session_0;
    ASSERT_NE(first_server, nullptr);

    const std::string said = capture_output([] { livecast_init(); }, Captured::err).err;
    EXPECT_NE(said.find("cannot listen on TCP port 554"), std::string::npos) << said;
    EXPECT_EQ(g_rtsplive, nullptr);
    EXPECT_EQ(g_rtsp_session_0, nullptr);

    // What follows is safe: sends do nothing, deinit deletes nothing.
    take_calls();
    send_unit(1);
    livecast_deinit();
    EXPECT_TRUE(take_calls().empty());

    // The first server was not deleted: it still serves its session.
    RtspWireClient client;
    ASSERT_TRUE(client.connect(554));
    EXPECT_EQ(client.request("DESCRIBE", kLiveUrl, "Accept: application/sdp\r\n").status, 200);
    EXPECT_EQ(rtsp_test_client_count(first_server), 1);
    client.close();
    rtsp_del_session(first_session);
    rtsp_del_demo(first_server);
}

// The handler only notes the signal; the next send logs its line after its frame, and
// deinit logs one that came while no frame went out. The process goes on.
TEST_F(Livecast, SigpipeIsLoggedByTheNextSendOrDeinitAndTheProcessGoesOn)
{
    livecast_init();
    std::string out = capture_output([&] { raise(SIGPIPE); }).out;
    EXPECT_EQ(out, "") << "logged in the handler";
    out = capture_output([&] { send_unit(0); }).out;
    EXPECT_EQ(occurrences(out, "] I handle_pipe("), 1) << out;
    EXPECT_NE(out.find("handle_pipe sig = 13\33[0m\n"), std::string::npos) << out;

    raise(SIGPIPE);
    out = capture_output([&] { livecast_deinit(); }).out;
    EXPECT_EQ(occurrences(out, "handle_pipe sig = 13"), 1) << out;
    EXPECT_LT(out.find("livecast_deinit"), out.find("handle_pipe")) << out;
    struct sigaction installed;
    ASSERT_EQ(sigaction(SIGPIPE, nullptr, &installed), 0);
    EXPECT_EQ(installed.sa_handler, handle_pipe) << "deinit gave the old handler back";
}

// A SIGPIPE that comes while the logger is at work on the same thread (the stream
// thread's own line, say): the handler must not enter the logger again, which holds
// its lock and its stdio buffer then.
TEST_F(Livecast, SigpipeWhileTheLoggerWorksDoesNotEnterTheLogger)
{
    livecast_init();
    g_log_reentered.store(false);
    g_signal_inside_log.store(SIGPIPE);
    std::string out = capture_output([&] { RK_LOGI("a line of the stream thread"); }).out;
    EXPECT_EQ(g_signal_inside_log.load(), 0) << "no signal was raised";
    EXPECT_FALSE(g_log_reentered.load()) << "the handler entered the logger: " << out;
    out = capture_output([&] { send_unit(0); }).out;
    EXPECT_EQ(occurrences(out, "handle_pipe sig = 13"), 1) << out;
}

TEST_F(Livecast, ClientKilledMidStreamLeavesTheStreamRunning)
{
    livecast_init();
    FrameFeeder feeder(clip(), livecast_send_live0);
    std::unique_ptr<ChildProcess> victim = start_decoder(kLiveUrl, "tcp", 100000);
    ASSERT_TRUE(test_wait::until([&] { return decoded_frames(victim->output()) > 5; },
                                 [&] { return victim->errors(); }));
    victim->signal(SIGKILL);
    int status = 0;
    ASSERT_TRUE(victim->wait_exit(&status));
    uint64_t sent_at_kill = feeder.sent();
    std::unique_ptr<ChildProcess> next = start_decoder(kLiveUrl, "udp", 30);
    EXPECT_TRUE(ended_cleanly(next.get()));
    EXPECT_EQ(decoded_frames(next->output()), 30);
    EXPECT_GT(feeder.sent(), sent_at_kill) << "the stream stopped";
    feeder.stop();
}

} // namespace
