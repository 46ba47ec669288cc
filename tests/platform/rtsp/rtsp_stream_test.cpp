// Real players against the server while frames flow: what they see and decode, how a
// late joiner starts, and what happens to the others when one dies or stalls.

#include "h264_clip.h"
#include "live_players.h"
#include "live_stream_rig.h"
#include "rtsp_demo.h"
#include "rtsp_wire_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kPort = 554;
constexpr uint32_t kRtpTicksPerFrame = 3600; // 40 ms at 90 kHz

const H264Clip &light_clip()
{
    static const H264Clip made = h264_clip_make(H264ClipSpec{});
    return made;
}

// Each frame carries 200 kB of filler: 5 MB a second, enough to fill a stalled
// client's socket buffers within seconds.
const H264Clip &heavy_clip()
{
    static const H264Clip made = [] {
        H264ClipSpec spec;
        spec.filler_bytes = 200000;
        return h264_clip_make(spec);
    }();
    return made;
}

std::string feeds_seen(const LiveStreamRig &rig)
{
    return std::to_string(rig.stats().feeds) + " clients playing";
}

class PlayersOverEachTransport : public ::testing::TestWithParam<const char *> {};

TEST_P(PlayersOverEachTransport, SeeH264OfTheSizeFed)
{
    LiveStreamRig rig(light_clip());
    ASSERT_TRUE(rig.serving());
    ProbedStream stream;
    ASSERT_TRUE(probe_stream(kLiveUrl, GetParam(), &stream));
    EXPECT_EQ(stream.codec, "h264");
    EXPECT_EQ(stream.width, light_clip().width);
    EXPECT_EQ(stream.height, light_clip().height);
}

TEST_P(PlayersOverEachTransport, DecodeEveryFrameWithoutAnError)
{
    LiveStreamRig rig(light_clip());
    std::unique_ptr<ChildProcess> player = start_decoder(kLiveUrl, GetParam(), 60);
    ASSERT_TRUE(ended_cleanly(player.get()));
    EXPECT_EQ(decoded_frames(player->output()), 60);
}

INSTANTIATE_TEST_SUITE_P(Rtsp, PlayersOverEachTransport, ::testing::Values("udp", "tcp"));

TEST(RtspSend, FrameIsCopiedBeforeTheSendReturns)
{
    rtsp_demo_handle server = create_rtsp_demo(kPort);
    rtsp_session_handle session = rtsp_new_session(server, "/live/0");
    ASSERT_EQ(rtsp_set_video(session, RTSP_CODEC_H264, nullptr, 0), 0);
    // Like an encoder that gives its buffer back at once: the bytes are overwritten as
    // soon as each send returns.
    std::vector<uint8_t> reused;
    FrameFeeder feeder(light_clip(), [&reused, session](const uint8_t *data, int len, uint64_t ts) {
        reused.assign(data, data + len);
        rtsp_tx_video(session, reused.data(), len, ts);
        std::fill(reused.begin(), reused.end(), 0xff);
    });
    std::unique_ptr<ChildProcess> player = start_decoder(kLiveUrl, "tcp", 60);
    EXPECT_TRUE(ended_cleanly(player.get()));
    EXPECT_EQ(decoded_frames(player->output()), 60);
    feeder.stop();
    rtsp_del_demo(server);
}

// The time stamp of each whole frame the client receives (the packet with the marker
// bit ends one), and the NAL unit types of the first.
struct ReceivedFrames {
    std::vector<uint32_t> timestamps;
    std::vector<int> first_frame_nals;
};

// The SPS (7), PPS (8) and IDR (5) units among `nals`, in order; other units (SEI) left out.
std::vector<int> key_frame_nals(const std::vector<int> &nals)
{
    std::vector<int> kept;
    for (int type : nals) {
        if (type == 5 || type == 7 || type == 8)
            kept.push_back(type);
    }
    return kept;
}

bool receive_frames(RtspWireClient *client, size_t count, ReceivedFrames *got)
{
    InterleavedPacket packet;
    RtpHeader rtp;
    while (got->timestamps.size() < count && client->next_packet(&packet, test_wait::kDeadline)) {
        if (packet.channel != 0 || !rtp_parse(packet.data, &rtp))
            continue;
        if (got->timestamps.empty()) {
            for (int type : rtp_h264_nal_types(&packet.data[rtp.payload_offset],
                                               packet.data.size() - rtp.payload_offset))
                got->first_frame_nals.push_back(type);
        }
        if (rtp.marker)
            got->timestamps.push_back(rtp.timestamp);
    }
    return got->timestamps.size() == count;
}

TEST(RtspLateJoiner, StartsWithTheParameterSetsAndEveryFrameSinceTheKeyFrameAtOnce)
{
    // A key frame every ten seconds: none comes while the client sets up.
    static const H264Clip long_gop = [] {
        H264ClipSpec spec;
        spec.frames = 250;
        spec.gop = 250;
        return h264_clip_make(spec);
    }();
    LiveStreamRig rig(long_gop);
    ASSERT_TRUE(test_wait::until([&] { return rig.stats().cached_frames >= 40; },
                                 [&] { return std::to_string(rig.stats().cached_frames); }));
    RtspWireClient client;
    ASSERT_TRUE(client.connect(kPort));
    ASSERT_EQ(client.play(kLiveUrl), "");
    uint64_t sent_at_play = rig.feeder().sent();
    size_t cached = static_cast<size_t>(rig.stats().cached_frames);
    ASSERT_GE(cached, 40u);

    ReceivedFrames got;
    ASSERT_TRUE(receive_frames(&client, cached, &got));
    uint64_t sent_when_received = rig.feeder().sent();
    EXPECT_EQ(key_frame_nals(got.first_frame_nals), (std::vector<int>{7, 8, 5}));
    for (size_t i = 1; i < got.timestamps.size(); ++i)
        EXPECT_EQ(got.timestamps[i] - got.timestamps[i - 1], kRtpTicksPerFrame)
            << "frame " << i << " is not the next one";
    // Paced at the frame rate, these frames would have taken as long as the feeder
    // needs to send as many again.
    EXPECT_LT(sent_when_received - sent_at_play, cached)
        << "the cached frames came at the frame rate, not at once";
}

TEST(RtspClients, KilledClientLeavesTheOthersReceiving)
{
    for (const char *victim_transport : {"tcp", "udp"}) {
        SCOPED_TRACE(std::string("killed client over ") + victim_transport);
        LiveStreamRig rig(light_clip());
        std::unique_ptr<ChildProcess> victim = start_decoder(kLiveUrl, victim_transport, 100000);
        std::unique_ptr<ChildProcess> other = start_decoder(kLiveUrl, "tcp", 150);
        ASSERT_TRUE(test_wait::until([&] { return rig.stats().feeds == 2; },
                                     [&] { return feeds_seen(rig); }));
        ASSERT_TRUE(test_wait::until([&] { return decoded_frames(victim->output()) > 10; },
                                     [&] { return victim->errors(); }));
        victim->signal(SIGKILL);
        int status = 0;
        ASSERT_TRUE(victim->wait_exit(&status));
        EXPECT_TRUE(test_wait::until([&] { return rig.stats().feeds == 1; },
                                     [&] { return feeds_seen(rig) + ", the dead one's stayed"; }));

        EXPECT_TRUE(ended_cleanly(other.get()));
        EXPECT_EQ(decoded_frames(other->output()), 150);
        ProbedStream stream;
        EXPECT_TRUE(probe_stream(kLiveUrl, "tcp", &stream)) << "server gone";
    }
}

TEST(RtspClients, ClientThatCannotKeepUpLosesFramesWhileTheOthersGetThemAll)
{
    LiveStreamRig rig(heavy_clip());
    std::unique_ptr<ChildProcess> stalled = start_decoder(kLiveUrl, "tcp", 100000);
    // A stopped process takes no SIGTERM: kill it however the test ends.
    struct KillAtEnd {
        ChildProcess *player;
        ~KillAtEnd() { player->signal(SIGKILL); }
    } kill_at_end{stalled.get()};
    ASSERT_TRUE(test_wait::until([&] { return decoded_frames(stalled->output()) > 5; },
                                 [&] { return stalled->errors(); }));
    stalled->signal(SIGSTOP);
    uint64_t sent_at_stall = rig.feeder().sent();
    // 200 frames are more than a GOP (50): the other client gets most of them live, so
    // sending went on while the stalled client's queue was full.
    std::unique_ptr<ChildProcess> other = start_decoder(kLiveUrl, "tcp", 200);

    EXPECT_TRUE(test_wait::until([&] { return rig.stats().frames_dropped > 0; },
                                 [&] {
                                     return "nothing dropped in " +
                                            std::to_string(rig.feeder().sent() - sent_at_stall) +
                                            " frames";
                                 }));
    EXPECT_TRUE(ended_cleanly(other.get())) << "the other client stalled too";
    EXPECT_EQ(decoded_frames(other->output()), 200);
}

// Run by the test below as a program of its own: a player stopped on purpose, its
// process id in the file that RTSP_PAUSED_PLAYER_FILE names, then a wait to be
// interrupted.
TEST(RtspInterrupted, DISABLED_PausesAPlayerAndWaits)
{
    const char *file = std::getenv("RTSP_PAUSED_PLAYER_FILE");
    ASSERT_NE(file, nullptr);
    LiveStreamRig rig(light_clip());
    std::unique_ptr<ChildProcess> player = start_decoder(kLiveUrl, "tcp", 100000);
    ASSERT_TRUE(test_wait::until([&] { return decoded_frames(player->output()) > 5; },
                                 [&] { return player->errors(); }));
    player->signal(SIGSTOP);
    std::ofstream(std::string(file) + ".part") << player->pid() << std::endl;
    std::rename((std::string(file) + ".part").c_str(), file);
    std::this_thread::sleep_for(test_wait::kDeadline);
    player->signal(SIGKILL);
}

// Whether the process is gone (or only a zombie nobody reaps).
bool process_ended(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t name_end = text.rfind(')');
    return text.empty() || name_end == std::string::npos || text.compare(name_end + 2, 1, "Z") == 0;
}

TEST(RtspInterrupted, InterruptedTestProgramTakesItsStoppedPlayerAlong)
{
    const std::string file = player_output_dir() + "/paused-player";
    ChildProcess tests(
        this_test_program({"--gtest_also_run_disabled_tests",
                           "--gtest_filter=RtspInterrupted.DISABLED_PausesAPlayerAndWaits"}),
        // What it leaves behind, interrupted, lands in this program's
        // folder, which goes when this program ends.
        {"RTSP_PAUSED_PLAYER_FILE=" + file, "TMPDIR=" + player_output_dir()}, player_output_dir());
    pid_t player = 0;
    ASSERT_TRUE(
        test_wait::until([&] { return (std::ifstream(file) >> player) && player > 0; },
                         [&] { return "no stopped player: " + tests.output() + tests.errors(); }));
    tests.signal(SIGINT); // Ctrl-C
    int status = 0;
    ASSERT_TRUE(tests.wait_exit(&status));
    EXPECT_TRUE(test_wait::until([&] { return process_ended(player); },
                                 [&] { return "player " + std::to_string(player) + " lives on"; }));
    if (!process_ended(player))
        kill(player, SIGKILL);
}

// A client that lags loses whole frames and starts again at a key frame, and its
// packets' sequence numbers run on without a gap (a player takes a gap of thousands
// of packets for a broken stream).
TEST(RtspClients, LaggingClientLosesWholeFramesWithoutAGapInSequenceNumbers)
{
    LiveStreamRig rig(heavy_clip());
    ASSERT_TRUE(test_wait::until([&] { return rig.stats().cached_frames > 0; },
                                 [] { return "no frame cached"; }));
    RtspWireClient client;
    ASSERT_TRUE(client.connect(kPort));
    ASSERT_EQ(client.play(kLiveUrl), "");
    // It reads nothing until it lost frames.
    ASSERT_TRUE(test_wait::until([&] { return rig.stats().frames_dropped > 0; },
                                 [&] { return "nothing dropped"; }));
    InterleavedPacket packet;
    RtpHeader rtp;
    uint16_t last_seq = 0;
    uint32_t frame_stamp = 0;
    bool frame_starts = true;
    int packets = 0, jumps = 0;
    while (jumps < 1 && packets < 100000 && client.next_packet(&packet, test_wait::kDeadline)) {
        if (packet.channel != 0 || !rtp_parse(packet.data, &rtp))
            continue;
        if (packets++ > 0) {
            ASSERT_EQ(uint16_t(last_seq + 1), rtp.seq) << "a gap after packet " << packets;
        }
        last_seq = rtp.seq;
        if (frame_starts && packets > 1 && rtp.timestamp - frame_stamp != kRtpTicksPerFrame) {
            ++jumps;
            std::vector<int> nals = rtp_h264_nal_types(&packet.data[rtp.payload_offset],
                                                       packet.data.size() - rtp.payload_offset);
            EXPECT_NE(std::find(nals.begin(), nals.end(), 7), nals.end())
                << "frames lost, then no key frame";
        }
        if (frame_starts)
            frame_stamp = rtp.timestamp;
        frame_starts = rtp.marker;
    }
    EXPECT_GE(jumps, 1) << "no frame was lost in " << packets << " packets";
}

TEST(RtspClients, SixteenPlayAtOnce)
{
    LiveStreamRig rig(light_clip());
    ASSERT_TRUE(test_wait::until([&] { return rig.stats().cached_frames > 0; },
                                 [] { return "no frame cached"; }));
    std::vector<std::unique_ptr<ChildProcess>> players;
    for (int i = 0; i < 16; ++i)
        players.push_back(start_decoder(kLiveUrl, i % 2 == 0 ? "udp" : "tcp", 100000));
    ASSERT_TRUE(
        test_wait::until([&] { return rig.stats().feeds == 16; }, [&] { return feeds_seen(rig); }));
    std::vector<int> decoded_at_start;
    for (std::unique_ptr<ChildProcess> &player : players)
        decoded_at_start.push_back(decoded_frames(player->output()));
    for (size_t i = 0; i < players.size(); ++i) {
        SCOPED_TRACE("client " + std::to_string(i));
        EXPECT_TRUE(test_wait::until(
            [&] { return decoded_frames(players[i]->output()) >= decoded_at_start[i] + 50; },
            [&] { return "stopped receiving: " + players[i]->errors(); }));
        EXPECT_EQ(players[i]->errors(), "");
    }
    EXPECT_EQ(rig.stats().frames_dropped, 0u);
}

} // namespace
