// The server's life: the port it listens on, what it refuses, how it goes away, and
// what it answers before a session has a picture.

#include "fault_inject.h"
#include "frame_feeder.h"
#include "h264_clip.h"
#include "live_players.h"
#include "output_capture.h"
#include "process_counts.h"
#include "rtsp_demo.h"
#include "rtsp_testing.h"
#include "rtsp_wire_client.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <future>
#include <memory>
#include <string>

namespace {

constexpr int kPort = 554;
constexpr const char *kUrl2 = "rtsp://127.0.0.2:554/live/0";

const H264Clip &clip()
{
    // Encoded from the default spec once per test process and shared by every test.
    static const H264Clip made = h264_clip_make(H264ClipSpec{});
    return made;
}

std::string clients_seen(rtsp_demo_handle server)
{
    return std::to_string(rtsp_test_client_count(server)) + " clients connected";
}

// Opens a fresh connection for each call. Returns -1 when it cannot connect, otherwise the
// DESCRIBE status.
int describe_status(const std::string &url)
{
    RtspWireClient client;
    if (!client.connect(kPort))
        return -1;
    return client.request("DESCRIBE", url, "Accept: application/sdp\r\n").status;
}

// Sends a DESCRIBE of /live/0 from a thread of its own and waits until the session
// holds it; fails saying what the server answered instead.
::testing::AssertionResult describe_held(rtsp_session_handle session, RtspWireClient *client,
                                         std::future<RtspReply> *reply)
{
    if (!client->connect(kPort))
        return ::testing::AssertionFailure() << "no connection";
    *reply = std::async(std::launch::async, [client] {
        return client->request("DESCRIBE", kLiveUrl, "Accept: application/sdp\r\n");
    });
    rtsp_test_session_stats stats{};
    bool answered = false;
    ::testing::AssertionResult seen = test_wait::until(
        [&] {
            rtsp_test_session_stats_get(session, &stats);
            answered = reply->wait_for(std::chrono::seconds(0)) == std::future_status::ready;
            // Stops as soon as the session reports one DESCRIBE waiting, or as soon as the reply
            // has already come.
            return stats.describes_waiting == 1 || answered;
        },
        [] { return "the DESCRIBE neither waited nor was answered"; });
    if (!seen)
        return seen;
    // An early answer means the server did not hold the request. Its status is put in the failure
    // message, which uses up the future.
    if (stats.describes_waiting != 1)
        return ::testing::AssertionFailure()
               << "answered " << reply->get().status << " before the first key frame";
    return ::testing::AssertionSuccess();
}

class RtspServerTest : public ::testing::Test {
  protected:
    // Every test sends units of the clip, so an empty encode stops the test here.
    void SetUp() override { ASSERT_FALSE(clip().units.empty()) << "libx264 made no clip"; }
    void TearDown() override
    {
        // Clears faults first, so one a test left pending cannot fail a call in the next test.
        fault_clear_all();
        rtsp_del_demo(server_);
        // After the server is deleted, no server, session or client object may remain anywhere.
        EXPECT_EQ(rtsp_test_live_objects(), 0);
    }
    // A server on port 554 with an H.264 session at /live/0.
    rtsp_session_handle serve()
    {
        // An H.264 session with no codec data: parameter sets must come in the stream itself.
        server_ = create_rtsp_demo(kPort);
        rtsp_session_handle session = rtsp_new_session(server_, "/live/0");
        EXPECT_EQ(rtsp_set_video(session, RTSP_CODEC_H264, nullptr, 0), 0);
        return session;
    }
    void send_frames(rtsp_session_handle session, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            // Wraps around with the modulo, so a count larger than the clip starts over from unit
            // 0.
            const std::vector<uint8_t> &unit = clip().units[i % clip().units.size()];
            ASSERT_EQ(rtsp_tx_video(session, unit.data(), int(unit.size()), rtsp_get_reltime()), 0);
        }
    }

    rtsp_demo_handle server_ = nullptr;
};

TEST_F(RtspServerTest, AnswersOnThePortOnEveryLocalAddress)
{
    rtsp_session_handle session = serve();
    ASSERT_NE(session, nullptr);
    send_frames(session, 1);
    EXPECT_EQ(describe_status(kLiveUrl), 200);
    // 127.0.0.2 is another address of the loopback: the server did not bind one.
    RtspWireClient other;
    ASSERT_TRUE(other.connect(kPort));
    // OPTIONS is enough to show that a connection on the second address is accepted and answered.
    EXPECT_EQ(other.request("OPTIONS", kUrl2).status, 200);
}

TEST_F(RtspServerTest, RefusesAPortItCannotBindWithTheReasonOnStandardError)
{
    server_ = create_rtsp_demo(kPort);
    ASSERT_NE(server_, nullptr);
    struct Case {
        int port;
        const char *reason;
    };
    // Each case covers one failure: a port already taken by server_, and 0, -1 and 65536, which
    // lie outside 1..65535.
    const Case cases[] = {{kPort, "already in use"},
                          {0, "out of range"},
                          {-1, "out of range"},
                          {65536, "out of range"}};
    for (const Case &c : cases) {
        SCOPED_TRACE("port " + std::to_string(c.port));
        rtsp_demo_handle refused = nullptr;
        const std::string said =
            capture_output([&] { refused = create_rtsp_demo(c.port); }, Captured::err).err;
        EXPECT_EQ(refused, nullptr);
        EXPECT_NE(
            said.find("create_rtsp_demo: cannot listen on TCP port " + std::to_string(c.port)),
            std::string::npos)
            << said;
        EXPECT_NE(said.find(c.reason), std::string::npos) << said;
    }
}

TEST_F(RtspServerTest, DeletedServerDisconnectsItsClientsAndFreesThePortAtOnce)
{
    // Counted before the server exists, so the end of the test can check that deletion closed
    // every descriptor it opened.
    int descriptors = open_fd_count();

    rtsp_session_handle session = serve();
    send_frames(session, 5);
    RtspWireClient client;
    ASSERT_TRUE(client.connect(kPort));
    ASSERT_EQ(client.play(kLiveUrl), "");
    EXPECT_TRUE(test_wait::until([&] { return rtsp_test_client_count(server_) == 1; },
                                 [&] { return clients_seen(server_); }));

    EXPECT_EQ(rtsp_del_demo(server_), 0);
    EXPECT_TRUE(client.wait_closed(test_wait::kDeadline)) << "the server kept the client";
    // After deletion the handle is stale, so the count call returns -1 instead of 0.
    EXPECT_EQ(rtsp_test_client_count(server_), -1);
    EXPECT_EQ(rtsp_tx_video(session, clip().units[0].data(), int(clip().units[0].size()), 0), -1)
        << "the session outlived its server";
    client.close();
    EXPECT_TRUE(test_wait::until([&] { return open_fd_count() == descriptors; },
                                 [&] {
                                     return std::to_string(open_fd_count()) +
                                            " descriptors open, " + std::to_string(descriptors) +
                                            " before";
                                 }));

    // Binding the same port again at once shows the listening socket was already closed.
    server_ = create_rtsp_demo(kPort);
    EXPECT_NE(server_, nullptr) << "port 554 still taken";
}

TEST_F(RtspServerTest, EveryCallAcceptsNullAndStaleHandles)
{
    rtsp_session_handle session = serve();
    // A second server on another port, deleted right away, to get a server handle and a session
    // handle that are both stale.
    rtsp_demo_handle stale_server = create_rtsp_demo(8554);
    rtsp_session_handle stale_session = rtsp_new_session(stale_server, "/x");
    ASSERT_EQ(rtsp_del_demo(stale_server), 0);
    const uint8_t *unit = clip().units[0].data();
    int len = int(clip().units[0].size());
    // Null and stale server handles are treated alike: each call returns a failure instead of
    // touching freed memory.
    for (rtsp_demo_handle demo : {rtsp_demo_handle(nullptr), stale_server}) {
        EXPECT_EQ(rtsp_new_session(demo, "/live/1"), nullptr);
        EXPECT_EQ(rtsp_do_event(demo), -1);
        EXPECT_EQ(rtsp_test_client_count(demo), -1);
        EXPECT_EQ(rtsp_del_demo(demo), -1);
    }
    for (rtsp_session_handle s : {rtsp_session_handle(nullptr), stale_session}) {
        EXPECT_EQ(rtsp_set_video(s, RTSP_CODEC_H264, nullptr, 0), -1);
        EXPECT_EQ(rtsp_sync_video_ts(s, rtsp_get_reltime(), rtsp_get_ntptime()), -1);
        EXPECT_EQ(rtsp_tx_video(s, unit, len, 0), -1);
        EXPECT_EQ(rtsp_del_session(s), -1);
    }
    // The live server and session took no harm.
    EXPECT_EQ(rtsp_tx_video(session, unit, len, rtsp_get_reltime()), 0);
    EXPECT_EQ(rtsp_do_event(server_), 0);
}

TEST_F(RtspServerTest, TakesFramesOnlyOnceItsCodecIsH264)
{
    rtsp_session_handle session = rtsp_new_session(server_ = create_rtsp_demo(kPort), "/live/0");
    const std::vector<uint8_t> &key = clip().units[0];
    // These codec values are all rejected. Only RTSP_CODEC_H264 is accepted below.
    for (int codec : {0, 2, 8, 12}) {
        SCOPED_TRACE("codec " + std::to_string(codec));
        EXPECT_EQ(rtsp_set_video(session, codec, nullptr, 0), -1);
    }
    // A session whose video was never set refuses frames.
    EXPECT_EQ(rtsp_tx_video(session, key.data(), int(key.size()), 0), -1) << "no video set";
    ASSERT_EQ(rtsp_set_video(session, RTSP_CODEC_H264, nullptr, 0), 0);
    EXPECT_EQ(rtsp_tx_video(session, key.data(), int(key.size()), 0), 0);
    EXPECT_EQ(describe_status(kLiveUrl), 200);
    EXPECT_EQ(describe_status("rtsp://127.0.0.1:554/live/1"), 404) << "a path without a session";
}

// A player that asks just before the camera's first picture gets the stream.
TEST_F(RtspServerTest, DescribeBeforeTheFirstKeyFrameWaitsForItAndGetsTheStream)
{
    rtsp_session_handle session = serve();
    RtspWireClient client;
    std::future<RtspReply> reply;
    ASSERT_TRUE(describe_held(session, &client, &reply));
    // A frame that is no key frame does not end the wait.
    const std::vector<uint8_t> &inter = clip().units[1];
    ASSERT_EQ(rtsp_tx_video(session, inter.data(), int(inter.size()), rtsp_get_reltime()), 0);
    const std::vector<uint8_t> &key = clip().units[0];
    ASSERT_EQ(rtsp_tx_video(session, key.data(), int(key.size()), rtsp_get_reltime()), 0);

    RtspReply got = reply.get();
    EXPECT_EQ(got.status, 200);
    // H264/90000 is the SDP rtpmap for H.264 with its 90 kHz RTP clock.
    EXPECT_NE(got.body.find("H264/90000"), std::string::npos) << got.body;
    rtsp_test_session_stats stats{};
    ASSERT_EQ(rtsp_test_session_stats_get(session, &stats), 0);
    EXPECT_EQ(stats.describes_waiting, 0);
}

// The wait holds that one client's requests only: the others are answered meanwhile.
TEST_F(RtspServerTest, DescribeWaitingForAKeyFrameHoldsUpNoOtherClient)
{
    rtsp_session_handle session = serve();
    rtsp_session_handle other = rtsp_new_session(server_, "/live/1");
    ASSERT_EQ(rtsp_set_video(other, RTSP_CODEC_H264, nullptr, 0), 0);
    // The other session gets a key frame, so the bystander can play it while /live/0 still waits.
    send_frames(other, 1);
    RtspWireClient waiting;
    std::future<RtspReply> reply;
    ASSERT_TRUE(describe_held(session, &waiting, &reply));
    RtspWireClient bystander;
    ASSERT_TRUE(bystander.connect(kPort));
    EXPECT_EQ(bystander.request("OPTIONS", kLiveUrl).status, 200);
    EXPECT_EQ(bystander.play("rtsp://127.0.0.1:554/live/1"), "");
    rtsp_test_session_stats stats{};
    ASSERT_EQ(rtsp_test_session_stats_get(session, &stats), 0);
    // The count still at 1 shows the bystander's whole exchange finished while the DESCRIBE was
    // held.
    EXPECT_EQ(stats.describes_waiting, 1) << "the bystander was served only after the wait";
    send_frames(session, 1);
    EXPECT_EQ(reply.get().status, 200);
}

TEST_F(RtspServerTest, DescribeOfASessionThatGetsNoKeyFrameIsAnsweredServiceUnavailable)
{
    rtsp_session_handle session = serve();
    const std::vector<uint8_t> &inter = clip().units[1];
    ASSERT_EQ(rtsp_tx_video(session, inter.data(), int(inter.size()), 0), 0);
    // With only a frame that is not a key frame, the session cannot yet offer a decodable start,
    // so the server answers 503.
    EXPECT_EQ(describe_status(kLiveUrl), 503) << "a client could not decode yet";
    EXPECT_EQ(describe_status("rtsp://127.0.0.1:554/live/1"), 404) << "a path without a session";
}

// Deleting the session ends a waiting DESCRIBE: the path is gone.
TEST_F(RtspServerTest, DescribeWaitingForAKeyFrameEndsWhenTheSessionIsDeleted)
{
    rtsp_session_handle session = serve();
    RtspWireClient client;
    std::future<RtspReply> reply;
    ASSERT_TRUE(describe_held(session, &client, &reply));
    EXPECT_EQ(rtsp_del_session(session), 0);
    // The held request is answered 404, as for a path that never existed.
    EXPECT_EQ(reply.get().status, 404);
}

TEST_F(RtspServerTest, RefusesDataWithoutAnAccessUnit)
{
    rtsp_session_handle session = serve();
    // Two inputs with no start code, then a null pointer and a zero length. None of them may count
    // as a frame.
    const uint8_t no_start_code[] = {0x65, 0x88, 0x84, 0x00, 0x10};
    const uint8_t only_zeros[] = {0, 0, 0, 0, 0, 0};
    EXPECT_EQ(rtsp_tx_video(session, no_start_code, sizeof(no_start_code), 0), -1);
    EXPECT_EQ(rtsp_tx_video(session, only_zeros, sizeof(only_zeros), 0), -1);
    EXPECT_EQ(rtsp_tx_video(session, nullptr, 10, 0), -1);
    EXPECT_EQ(rtsp_tx_video(session, clip().units[0].data(), 0, 0), -1);
    rtsp_test_session_stats stats{};
    ASSERT_EQ(rtsp_test_session_stats_get(session, &stats), 0);
    EXPECT_EQ(stats.frames_taken, 0u);
}

TEST_F(RtspServerTest, CodecDataStandsInForParameterSetsTheStreamLacks)
{
    server_ = create_rtsp_demo(kPort);
    rtsp_session_handle session = rtsp_new_session(server_, "/live/0");
    // The first unit is SPS, PPS and the IDR: split the sets off as codec data.
    const std::vector<uint8_t> &first = clip().units[0];
    std::vector<int> types = h264_nal_types(first.data(), first.size());
    ASSERT_GE(types.size(), 3u);
    size_t idr_at = 0;
    // Looks for a 00 00 01 start code followed by a NAL unit of type 5 (low five bits). The search
    // starts at 4 to skip the unit's own leading start code. If a zero comes before the match, it
    // is a four-byte start code and idr_at backs up one byte. For example, with SPS and PPS in
    // bytes 0 to 29 and 00 00 00 01 at 30, the match is at 31 and idr_at is 30.
    for (size_t i = 4; i + 3 < first.size(); ++i) {
        if (first[i] == 0 && first[i + 1] == 0 && first[i + 2] == 1 && (first[i + 3] & 0x1f) == 5) {
            idr_at = first[i - 1] == 0 ? i - 1 : i;
            break;
        }
    }
    ASSERT_GT(idr_at, 0u);
    const uint8_t garbage[] = {1, 2, 3};
    // Three bytes with no parameter sets are refused as codec data.
    EXPECT_EQ(rtsp_set_video(session, RTSP_CODEC_H264, garbage, sizeof(garbage)), -1);
    ASSERT_EQ(rtsp_set_video(session, RTSP_CODEC_H264, first.data(), int(idr_at)), 0);
    ASSERT_EQ(rtsp_tx_video(session, first.data() + idr_at, int(first.size() - idr_at), 0), 0);

    RtspWireClient client;
    ASSERT_TRUE(client.connect(kPort));
    ASSERT_EQ(client.play(kLiveUrl), "");
    std::vector<int> seen;
    InterleavedPacket packet;
    RtpHeader rtp;
    while (client.next_packet(&packet, test_wait::kDeadline)) {
        if (packet.channel != 0 || !rtp_parse(packet.data, &rtp))
            continue;
        for (int type : rtp_h264_nal_types(&packet.data[rtp.payload_offset],
                                           packet.data.size() - rtp.payload_offset))
            seen.push_back(type);
        if (rtp.marker)
            break;
    }
    // Types 7, 8 and 5 are SPS, PPS and IDR. The sets the stream lacked came from the codec data,
    // ahead of the key frame.
    EXPECT_EQ(seen, (std::vector<int>{7, 8, 5})) << "the key frame should come with the sets";
}

TEST_F(RtspServerTest, SessionPathMustBeAbsoluteAndFree)
{
    server_ = create_rtsp_demo(kPort);
    EXPECT_NE(rtsp_new_session(server_, "/live/0"), nullptr);
    const std::string said =
        capture_output([&] { EXPECT_EQ(rtsp_new_session(server_, "/live/0"), nullptr); },
                       Captured::err)
            .err;
    // The duplicate is refused, and standard error names the path in question.
    EXPECT_NE(said.find("/live/0"), std::string::npos) << said;
    EXPECT_EQ(rtsp_new_session(server_, "live/1"), nullptr);
    EXPECT_EQ(rtsp_new_session(server_, nullptr), nullptr);
    // Succeeds after the refused calls, so they left nothing behind.
    EXPECT_NE(rtsp_new_session(server_, "/live/1"), nullptr);
}

TEST_F(RtspServerTest, InjectedFaultsFailTheirCallAndNothingElse)
{
    rtsp_session_handle session = serve();
    const std::vector<uint8_t> &unit = clip().units[0];
    // Each injected fault makes the next call of that name return the given value. The distinct
    // values show the code reaches the caller unchanged.
    fault_inject("create_rtsp_demo", -1);
    const std::string said =
        capture_output([&] { EXPECT_EQ(create_rtsp_demo(8554), nullptr); }, Captured::err).err;
    EXPECT_NE(said.find("8554"), std::string::npos) << said;
    fault_inject("rtsp_new_session", -1);
    EXPECT_EQ(rtsp_new_session(server_, "/live/1"), nullptr);
    fault_inject("rtsp_set_video", -7);
    EXPECT_EQ(rtsp_set_video(session, RTSP_CODEC_H264, nullptr, 0), -7);
    fault_inject("rtsp_sync_video_ts", -8);
    EXPECT_EQ(rtsp_sync_video_ts(session, 0, 0), -8);
    fault_inject("rtsp_tx_video", -9);
    EXPECT_EQ(rtsp_tx_video(session, unit.data(), int(unit.size()), 0), -9);
    // Zero pending faults shows each one was used up by exactly one call.
    EXPECT_EQ(fault_pending(), 0u);

    rtsp_test_session_stats stats{};
    ASSERT_EQ(rtsp_test_session_stats_get(session, &stats), 0);
    EXPECT_EQ(stats.frames_taken, 0u) << "the failed send took the frame";
    // With the faults used up, the same calls succeed again.
    EXPECT_EQ(rtsp_tx_video(session, unit.data(), int(unit.size()), 0), 0);
    EXPECT_NE(rtsp_new_session(server_, "/live/1"), nullptr);
}

TEST_F(RtspServerTest, DeletedSessionDisconnectsItsClientsAndLeavesThePath)
{
    rtsp_session_handle session = serve();
    rtsp_session_handle other = rtsp_new_session(server_, "/live/1");
    ASSERT_EQ(rtsp_set_video(other, RTSP_CODEC_H264, nullptr, 0), 0);
    send_frames(session, 3);
    send_frames(other, 3);
    RtspWireClient client;
    RtspWireClient bystander;
    ASSERT_TRUE(client.connect(kPort));
    ASSERT_TRUE(bystander.connect(kPort));
    ASSERT_EQ(client.play(kLiveUrl), "");
    ASSERT_EQ(bystander.play("rtsp://127.0.0.1:554/live/1"), "");

    EXPECT_EQ(rtsp_del_session(session), 0);
    // The session's own client is disconnected, and a new DESCRIBE of its path is answered 404.
    EXPECT_TRUE(client.wait_closed(test_wait::kDeadline)) << "the session's client stayed";
    EXPECT_EQ(describe_status(kLiveUrl), 404);
    send_frames(other, 1);
    InterleavedPacket packet;
    bool got_video = false;
    // A packet on channel 0 shows the other session's client still gets video.
    while (!got_video && bystander.next_packet(&packet, test_wait::kDeadline))
        got_video = packet.channel == 0;
    EXPECT_TRUE(got_video) << "the other session's client lost its stream";
    EXPECT_TRUE(test_wait::until(
        [&] { return rtsp_test_client_count(server_) == 1; },
        [&] { return clients_seen(server_) + ", not the other session's alone"; }));
}

TEST_F(RtspServerTest, TimeOfDayIsNtpAndRelativeTimeIsMonotonic)
{
    uint64_t ntp = rtsp_get_ntptime();
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // NTP counts seconds from 1900 and Unix time from 1970. The difference is 2208988800 seconds,
    // and the upper 32 bits of the NTP value hold the seconds.
    long long expected_seconds = now.tv_sec + 2208988800LL;
    EXPECT_LE(std::llabs(static_cast<long long>(ntp >> 32) - expected_seconds), 1);
    timespec mono{};
    clock_gettime(CLOCK_MONOTONIC, &mono);
    uint64_t rel = rtsp_get_reltime();
    uint64_t mono_us = uint64_t(mono.tv_sec) * 1000000 + uint64_t(mono.tv_nsec) / 1000;
    // Read after the monotonic clock and within one second of it, which fits a microsecond count
    // on CLOCK_MONOTONIC.
    EXPECT_GE(rel, mono_us);
    EXPECT_LT(rel - mono_us, 1000000u);
}

} // namespace
