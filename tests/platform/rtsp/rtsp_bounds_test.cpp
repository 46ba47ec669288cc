// Hostile and careless clients: what one request, one connection and all of them
// together may take, how silence ends a client, and that a player keeps decoding
// through all of it.

#include "h264_clip.h"
#include "live_players.h"
#include "live_stream_rig.h"
#include "process_counts.h"
#include "rtsp_demo.h"
#include "rtsp_testing.h"
#include "rtsp_wire_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kPort = 554;
// This is the path that SETUP requests name: the live URL with the track suffix "/stream=0".
const std::string kTrackUrl = std::string(kLiveUrl) + "/stream=0";

const H264Clip &clip()
{
    // Made once, on the first call, and shared by every test in the program.
    static const H264Clip made = h264_clip_make(H264ClipSpec{});
    return made;
}

// A setting of the environment for the servers made while it lives.
class ScopedSetting {
  public:
    // Overwrites any value already set. Only the name's pointer is kept, so the name must outlive
    // the object, and the destructor removes the variable rather than restoring an earlier value.
    ScopedSetting(const char *name, const char *value) : name_(name) { setenv(name, value, 1); }
    ~ScopedSetting() { unsetenv(name_); }
    ScopedSetting(const ScopedSetting &) = delete;
    ScopedSetting &operator=(const ScopedSetting &) = delete;

  private:
    const char *name_;
};

std::string udp_transport(int index)
{
    // Each index gets its own even/odd pair: index 0 asks for 40000-40001, index 3 for
    // 40006-40007.
    int port = 40000 + 2 * index;
    return "Transport: RTP/AVP;unicast;client_port=" + std::to_string(port) + "-" +
           std::to_string(port + 1) + "\r\n";
}

// Media interleaved on the RTSP connection itself, on channels 0 and 1.
const char *const kTcpTransport = "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n";

// The reply's status, with its CSeq checked against the request's.
::testing::AssertionResult answered(const RtspReply &reply, int status,
                                    const RtspWireClient &client)
{
    if (reply.status != status)
        return ::testing::AssertionFailure()
               << "answered " << reply.status << ", not " << status << ":\n"
               << reply.headers;
    // A matching CSeq shows that the reply answers the latest request, not an earlier one.
    if (reply.header("CSeq") != std::to_string(client.last_cseq()))
        return ::testing::AssertionFailure()
               << "CSeq " << reply.header("CSeq") << " for request " << client.last_cseq();
    return ::testing::AssertionSuccess();
}

std::string session_of(const RtspReply &reply)
{
    std::string session = reply.header("Session");
    // Drops the parameters after the id, so "ab12;timeout=60" gives "ab12"; with no ';' find
    // yields npos and the whole value is kept.
    return session.substr(0, session.find(';'));
}

std::string sessions_seen(rtsp_demo_handle server)
{
    return std::to_string(rtsp_test_rtsp_sessions(server)) + " RTSP sessions";
}

std::string connections_seen(rtsp_demo_handle server)
{
    return std::to_string(rtsp_test_client_count(server)) + " connections";
}

::testing::AssertionResult picture_cached(const LiveStreamRig &rig)
{
    // Polled until the session reports at least one cached frame; tests wait on this before any
    // client connects.
    return test_wait::until([&] { return rig.stats().cached_frames > 0; },
                            [] { return "no frame cached"; });
}

// A connection that sends header lines without end from a thread of its own, the
// request's start first, until it goes.
class HeaderFlood {
  public:
    HeaderFlood()
    {
        // If connecting or sending the request's start fails, no thread is made and started()
        // reports false.
        if (!client_.connect(kPort) ||
            !client_.send_raw(std::string("OPTIONS ") + kLiveUrl + " RTSP/1.0\r\nCSeq: 1\r\n"))
            return;
        thread_ = std::thread([this] {
            std::string lines;
            // Each line is 102 bytes, so ten of them make one 1020-byte block, sent per call.
            while (lines.size() < 1000)
                lines += "X-Filler: " + std::string(90, 'a') + "\r\n";
            // Ends when the destructor clears the flag or when a send fails, for instance after
            // the server has closed the connection.
            while (flooding_.load() && client_.send_raw(lines)) {
            }
        });
    }
    ~HeaderFlood()
    {
        flooding_.store(false);
        client_.shut_down(); // a send that the server no longer reads returns
        if (thread_.joinable())
            thread_.join();
    }
    HeaderFlood(const HeaderFlood &) = delete;
    HeaderFlood &operator=(const HeaderFlood &) = delete;

    bool started() const { return thread_.joinable(); }

  private:
    RtspWireClient client_;
    std::atomic<bool> flooding_{true};
    std::thread thread_;
};

class RtspBoundsTest : public ::testing::Test {
  protected:
    // Every test needs a non-empty clip; without one the test stops here.
    void SetUp() override { ASSERT_FALSE(clip().units.empty()) << "libx264 made no clip"; }
    void TearDown() override
    {
        // Timeouts go back to zero so one test's setting does not reach the next. By now each
        // test's rig has been destroyed, so no library object may still be alive.
        rtsp_test_set_timeouts(0, 0, 0);
        EXPECT_EQ(rtsp_test_live_objects(), 0);
    }
};

// One way of overrunning a request, with the status the server must answer.
struct Oversized {
    const char *what;
    std::string start; // the request's beginning
    std::string more;  // sent again and again after it
    int status;
};

TEST_F(RtspBoundsTest, OversizedRequestIsRefusedAndClosedWhileAPlayerGoesOn)
{
    LiveStreamRig rig(clip());
    ASSERT_TRUE(picture_cached(rig));
    std::unique_ptr<ChildProcess> player = start_decoder(kLiveUrl, "tcp", 150);
    // The player must already be receiving before the floods start, so that its frame count
    // measures them.
    ASSERT_TRUE(test_wait::until([&] { return rig.stats().feeds == 1; },
                                 [&] { return std::to_string(rig.stats().feeds) + " playing"; }));
    const std::string line = "X-Filler: " + std::string(100, 'a') + "\r\n";
    // An unbounded count of header lines and one unbounded line each expect 400; a declared body
    // of ten million bytes expects 413, Request Entity Too Large.
    const Oversized cases[] = {
        {"header lines without end",
         std::string("OPTIONS ") + kLiveUrl + " RTSP/1.0\r\nCSeq: 7\r\n", line, 400},
        {"one endless header line",
         std::string("OPTIONS ") + kLiveUrl + " RTSP/1.0\r\nCSeq: 7\r\nX: ", std::string(100, 'b'),
         400},
        {"a body beyond the bound",
         std::string("SET_PARAMETER ") + kLiveUrl +
             " RTSP/1.0\r\nCSeq: 7\r\nContent-Length: 10000000\r\n\r\n",
         std::string(100, 'c'), 413},
    };
    for (const Oversized &c : cases) {
        SCOPED_TRACE(c.what);
        RtspWireClient flood;
        ASSERT_TRUE(flood.connect(kPort));
        bool taken = flood.send_raw(c.start);
        std::string chunk;
        // The chunk grows past 16384 bytes: 147 filler lines of 112 bytes make 16464, and 164 runs
        // of 100 bytes make 16400.
        while (chunk.size() < 16384)
            chunk += c.more;
        // Up to 4 MiB, or until the server stops taking them.
        for (size_t sent = 0; taken && sent < (4u << 20); sent += chunk.size())
            taken = flood.send_raw(chunk);
        RtspReply reply = flood.next_reply(test_wait::kDeadline);
        EXPECT_EQ(reply.status, c.status) << reply.headers;
        // CSeq 7, taken from the start, shows that the server parsed the request's head before
        // refusing it.
        EXPECT_EQ(reply.header("CSeq"), "7");
        EXPECT_TRUE(flood.wait_closed(test_wait::kDeadline)) << "the connection stayed open";
    }
    EXPECT_TRUE(ended_cleanly(player.get()));
    // All 150 frames were decoded, so the floods cost the player nothing.
    EXPECT_EQ(decoded_frames(player->output()), 150);
}

TEST_F(RtspBoundsTest, SetupAfterSetupOnOneConnectionMakesNoNewSession)
{
    LiveStreamRig rig(clip());
    ASSERT_TRUE(picture_cached(rig));
    RtspWireClient client;
    ASSERT_TRUE(client.connect(kPort));
    ASSERT_EQ(client.request("DESCRIBE", kLiveUrl, "Accept: application/sdp\r\n").status, 200);
    // The first SETUP on this connection creates its session.
    RtspReply first = client.request("SETUP", kTrackUrl, udp_transport(0));
    ASSERT_TRUE(answered(first, 200, client));
    std::string session = session_of(first);
    ASSERT_FALSE(session.empty());
    // Fifty rounds, each trying UDP with a fresh port pair and then TCP: all 100 later SETUPs must
    // get 455, Method Not Valid in This State.
    for (int i = 1; i <= 50; ++i) {
        SCOPED_TRACE("SETUP " + std::to_string(i));
        for (const std::string &transport : {udp_transport(i), std::string(kTcpTransport)})
            ASSERT_TRUE(answered(client.request("SETUP", kTrackUrl, transport), 455, client));
    }
    EXPECT_EQ(rtsp_test_rtsp_sessions(rig.server()), 1);
    EXPECT_TRUE(answered(
        client.request("SETUP", kTrackUrl, udp_transport(99) + "Session: 1234\r\n"), 454, client))
        << "a session nobody has";
    // The connection's own session still plays.
    EXPECT_TRUE(
        answered(client.request("PLAY", kLiveUrl, "Session: " + session + "\r\n"), 200, client));
    EXPECT_EQ(rig.stats().feeds, 1);
}

TEST_F(RtspBoundsTest, SessionsBeyondTheCapAreRefusedUntilOneEnds)
{
    // Set before the rig, since only servers made while the setting lives read it.
    ScopedSetting cap("PANEL_RTSP_MAX_SESSIONS", "3");
    LiveStreamRig rig(clip());
    ASSERT_TRUE(picture_cached(rig));
    std::vector<std::unique_ptr<RtspWireClient>> clients;
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE("client " + std::to_string(i));
        clients.push_back(std::make_unique<RtspWireClient>());
        ASSERT_TRUE(clients.back()->connect(kPort));
        RtspReply reply = clients.back()->request("SETUP", kTrackUrl, kTcpTransport);
        // Clients 0, 1 and 2 fill the cap of three; clients 3 and 4 get 453, Not Enough Bandwidth.
        EXPECT_TRUE(answered(reply, i < 3 ? 200 : 453, *clients.back()));
    }
    EXPECT_EQ(rtsp_test_rtsp_sessions(rig.server()), 3);
    // A session's connection closes: its place is free.
    clients[0]->close();
    // The server notices the close in its own time, so the count is polled until it drops to two.
    ASSERT_TRUE(test_wait::until([&] { return rtsp_test_rtsp_sessions(rig.server()) == 2; },
                                 [&] { return sessions_seen(rig.server()); }));
    // Client 4 retries on its still-open connection and now gets a session.
    EXPECT_TRUE(answered(clients[4]->request("SETUP", kTrackUrl, kTcpTransport), 200, *clients[4]));
}

TEST_F(RtspBoundsTest, SilentClientsAreClosedAndTalkingOnesKept)
{
    // Short timeouts, so that the silent clients are closed within the test's waits.
    rtsp_test_set_timeouts(300, 800, 1500);
    LiveStreamRig rig(clip());
    ASSERT_TRUE(picture_cached(rig));
    RtspWireClient mute, half, sessionless, udp_player, talker;
    for (RtspWireClient *client : {&mute, &half, &sessionless, &udp_player, &talker})
        ASSERT_TRUE(client->connect(kPort));
    // Half a request: its start and CSeq, without the blank line that ends it.
    ASSERT_TRUE(half.send_raw(std::string("OPTIONS ") + kLiveUrl + " RTSP/1.0\r\nCSeq: 1\r\n"));
    ASSERT_EQ(sessionless.request("OPTIONS", kLiveUrl).status, 200);
    RtspReply setup = udp_player.request("SETUP", kTrackUrl, udp_transport(0));
    ASSERT_EQ(setup.status, 200);
    // This client plays over UDP and then says nothing more on its RTSP connection.
    ASSERT_EQ(udp_player.request("PLAY", kLiveUrl, "Session: " + session_of(setup) + "\r\n").status,
              200);
    RtspReply talker_setup = talker.request("SETUP", kTrackUrl, udp_transport(1));
    ASSERT_EQ(talker_setup.status, 200);
    const std::string talker_session = "Session: " + session_of(talker_setup) + "\r\n";

    struct Silent {
        const char *what;
        RtspWireClient *client;
    };
    // Each silent client in turn must be closed by the server, whatever its state: nothing sent,
    // an unfinished request, no session, or a playing UDP session.
    for (const Silent &s : {Silent{"no request at all", &mute}, Silent{"half a request", &half},
                            Silent{"no session", &sessionless},
                            Silent{"a UDP session without a word", &udp_player}}) {
        SCOPED_TRACE(s.what);
        // Keep-alives hold the talker's session meanwhile, however long this takes.
        EXPECT_TRUE(test_wait::until(
            [&] {
                talker.request("GET_PARAMETER", kLiveUrl, talker_session);
                // The 100 ms wait paces the keep-alives sent just above.
                return s.client->wait_closed(std::chrono::milliseconds(100));
            },
            [] { return "still open"; }));
    }
    // Only the talker's session is left; the silent UDP player's session ended with its
    // connection.
    EXPECT_EQ(rtsp_test_rtsp_sessions(rig.server()), 1) << "the talker's session ended";
    EXPECT_EQ(talker.request("GET_PARAMETER", kLiveUrl, talker_session).status, 200);
}

TEST_F(RtspBoundsTest, ConnectionFloodAtTheCapLeavesRoomForAPlayer)
{
    // A cap of 16 connections, over-subscribed four times by the 64 below.
    ScopedSetting cap("PANEL_RTSP_MAX_CONNECTIONS", "16");
    LiveStreamRig rig(clip());
    ASSERT_TRUE(picture_cached(rig));
    std::vector<std::unique_ptr<RtspWireClient>> flood;
    for (int i = 0; i < 64; ++i) {
        flood.push_back(std::make_unique<RtspWireClient>());
        ASSERT_TRUE(flood.back()->connect(kPort)) << "connection " << i;
    }
    // The newest take the places of the oldest idle ones.
    EXPECT_TRUE(
        test_wait::until([&] { return flood.front()->wait_closed(std::chrono::milliseconds(10)); },
                         [] { return "the oldest idle connection stayed"; }));
    // A real player still gets a connection and all 50 frames.
    std::unique_ptr<ChildProcess> player = start_decoder(kLiveUrl, "tcp", 50);
    EXPECT_TRUE(ended_cleanly(player.get()));
    EXPECT_EQ(decoded_frames(player->output()), 50);
    EXPECT_LE(rtsp_test_client_count(rig.server()), 16);
}

TEST_F(RtspBoundsTest, AtTheCapFullOfSessionsANewcomerIsRefusedUnavailable)
{
    // A cap of three connections, each of which is filled below with a session.
    ScopedSetting cap("PANEL_RTSP_MAX_CONNECTIONS", "3");
    LiveStreamRig rig(clip());
    ASSERT_TRUE(picture_cached(rig));
    RtspWireClient playing[3];
    for (RtspWireClient &client : playing) {
        ASSERT_TRUE(client.connect(kPort));
        ASSERT_EQ(client.request("SETUP", kTrackUrl, kTcpTransport).status, 200);
    }
    RtspWireClient late;
    ASSERT_TRUE(late.connect(kPort));
    // The newcomer gets 503 Service Unavailable without sending any request, and then its
    // connection is closed.
    EXPECT_EQ(late.next_reply(test_wait::kDeadline).status, 503);
    EXPECT_TRUE(late.wait_closed(test_wait::kDeadline));
    // Unlike the idle connections in the flood test, connections that hold sessions are not closed
    // to make room.
    EXPECT_EQ(rtsp_test_rtsp_sessions(rig.server()), 3) << "a session made room";
}

TEST_F(RtspBoundsTest, ThreadsAndDescriptorsComeBackAfterHostileClientsLeave)
{
    LiveStreamRig rig(clip());
    ASSERT_TRUE(picture_cached(rig));
    // One player first, so whatever a first client sets up once is there already.
    {
        RtspWireClient warm_up;
        ASSERT_TRUE(warm_up.connect(kPort));
        ASSERT_EQ(warm_up.play(kLiveUrl), "");
    }
    // The baseline is read only once the server has let go of every connection.
    ASSERT_TRUE(test_wait::until([&] { return rtsp_test_client_count(rig.server()) == 0; },
                                 [&] { return connections_seen(rig.server()); }));
    const int threads = thread_count();
    const int descriptors = open_fd_count();
    {
        // Sixty-two connections in all: 40 that never speak, 20 that play over UDP, one that
        // repeats SETUP 30 times, and one that sends a request start followed by 8000 junk bytes.
        std::vector<std::unique_ptr<RtspWireClient>> hostile;
        auto connected = [&] {
            hostile.push_back(std::make_unique<RtspWireClient>());
            return hostile.back()->connect(kPort);
        };
        for (int i = 0; i < 40; ++i)
            ASSERT_TRUE(connected()) << "idle connection " << i;
        for (int i = 0; i < 20; ++i) {
            ASSERT_TRUE(connected());
            RtspReply setup = hostile.back()->request("SETUP", kTrackUrl, udp_transport(i));
            ASSERT_EQ(setup.status, 200);
            ASSERT_EQ(hostile.back()
                          ->request("PLAY", kLiveUrl, "Session: " + session_of(setup) + "\r\n")
                          .status,
                      200);
        }
        ASSERT_TRUE(connected());
        for (int i = 0; i < 30; ++i)
            hostile.back()->request("SETUP", kTrackUrl, udp_transport(i));
        ASSERT_TRUE(connected());
        hostile.back()->send_raw(std::string("OPTIONS ") + kLiveUrl + " RTSP/1.0\r\nCSeq: 1\r\n" +
                                 std::string(8000, 'x'));
        // Waits until the server holds all 62, so the counts below are taken under full load.
        ASSERT_TRUE(test_wait::until(
            [&] { return rtsp_test_client_count(rig.server()) == int(hostile.size()); },
            [&] { return connections_seen(rig.server()); }));
        // Only the 20 connections that sent PLAY are fed.
        EXPECT_EQ(rig.stats().feeds, 20);
        // Clients cost no threads: the count stays at the baseline while 62 are held.
        EXPECT_EQ(thread_count(), threads) << "threads grew with the clients";
    }
    // Once the clients' sockets close, threads and descriptors must return to the baseline; this
    // is polled because the server releases them in its own time.
    EXPECT_TRUE(test_wait::until(
        [&] { return thread_count() == threads && open_fd_count() == descriptors; },
        [&] {
            return process_counts_text() + "; " + std::to_string(threads) + " threads and " +
                   std::to_string(descriptors) + " descriptors before";
        }));
    // Every session, including the 20 playing ones, ended with its connection.
    EXPECT_EQ(rtsp_test_rtsp_sessions(rig.server()), 0);
}

TEST_F(RtspBoundsTest, DeletingTheServerWithBusyClientsAndAHalfSentRequestReturns)
{
    // 200 kB a frame: the clients that read nothing have full queues at once.
    static const H264Clip heavy = [] {
        H264ClipSpec spec;
        spec.filler_bytes = 200000;
        return h264_clip_make(spec);
    }();
    // A server made directly, without the rig, so the test deletes it itself while clients are
    // busy; the feeder's callback only sends frames and runs no event step.
    rtsp_demo_handle server = create_rtsp_demo(kPort);
    rtsp_session_handle session = rtsp_new_session(server, "/live/0");
    ASSERT_EQ(rtsp_set_video(session, RTSP_CODEC_H264, nullptr, 0), 0);
    FrameFeeder feeder(heavy, [session](const uint8_t *data, int len, uint64_t ts) {
        rtsp_tx_video(session, data, len, ts);
    });
    ASSERT_TRUE(test_wait::until(
        [&] {
            rtsp_test_session_stats stats{};
            return rtsp_test_session_stats_get(session, &stats) == 0 && stats.cached_frames > 0;
        },
        [] { return "no frame cached"; }));
    std::vector<std::unique_ptr<RtspWireClient>> clients;
    for (int i = 0; i < 30; ++i) {
        clients.push_back(std::make_unique<RtspWireClient>());
        ASSERT_TRUE(clients.back()->connect(kPort));
        ASSERT_EQ(clients.back()->play(kLiveUrl), "");
    }
    clients.push_back(std::make_unique<RtspWireClient>());
    ASSERT_TRUE(clients.back()->connect(kPort));
    ASSERT_TRUE(clients.back()->send_raw(std::string("DESCRIBE ") + kLiveUrl +
                                         " RTSP/1.0\r\nCSeq: 1\r\nAccept: appl"));
    HeaderFlood flood;
    ASSERT_TRUE(flood.started());
    // A UDP player asking for far more frames than it will get, so it is still playing when the
    // server goes.
    std::unique_ptr<ChildProcess> player = start_decoder(kLiveUrl, "udp", 100000);
    ASSERT_TRUE(test_wait::until([&] { return decoded_frames(player->output()) > 5; },
                                 [&] { return player->errors(); }));

    // Deleting runs on a thread of its own, so a hang shows up as a timed-out wait instead of a
    // stuck test.
    std::future<void> deleted = std::async(std::launch::async, [&] {
        rtsp_del_session(session);
        rtsp_del_demo(server);
    });
    ASSERT_EQ(deleted.wait_for(test_wait::kDeadline), std::future_status::ready)
        << "the delete hangs";
    feeder.stop();
    // Every one of the 31 clients, busy or half-sent, must see its connection closed.
    for (size_t i = 0; i < clients.size(); ++i)
        EXPECT_TRUE(clients[i]->wait_closed(test_wait::kDeadline)) << "client " << i << " kept";
    int status = 0;
    // The player has to end by itself once the server is gone.
    EXPECT_TRUE(player->wait_exit(&status)) << "the UDP player did not notice";
}

} // namespace
