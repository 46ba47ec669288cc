// The stream's time line: RTP time stamps from the frames' own time stamps, and sender
// reports that tie them to the NTP time of the pair given to rtsp_sync_video_ts.

#include "h264_clip.h"
#include "live_players.h"
#include "live_stream_rig.h"
#include "rtsp_wire_client.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int kPort = 554;
constexpr int64_t kFrameNs = 40000000;

const H264Clip &clip()
{
    static const H264Clip made = h264_clip_make(H264ClipSpec{});
    return made;
}

// NTP time (32.32) in nanoseconds since 1900.
int64_t ntp_ns(uint64_t ntp)
{
    return int64_t(ntp >> 32) * 1000000000 + int64_t(((ntp & 0xffffffffu) * 1000000000) >> 32);
}

// Waits until the session has a picture, then plays it over `client`.
::testing::AssertionResult start_playing(const LiveStreamRig &rig, RtspWireClient *client)
{
    ::testing::AssertionResult cached = test_wait::until(
        [&] { return rig.stats().cached_frames > 0; }, [] { return "no frame cached"; });
    if (!cached)
        return cached;
    if (!client->connect(kPort))
        return ::testing::AssertionFailure() << "cannot connect";
    std::string failure = client->play(kLiveUrl);
    if (!failure.empty())
        return ::testing::AssertionFailure() << failure;
    return ::testing::AssertionSuccess();
}

// The RTP time stamp of the next whole frame (its last packet carries the marker bit);
// a sender report met on the way goes to *report unless one is there already.
bool next_frame(RtspWireClient *client, uint32_t *stamp, SenderReport *report = nullptr)
{
    InterleavedPacket packet;
    RtpHeader rtp;
    while (client->next_packet(&packet, test_wait::kDeadline)) {
        if (packet.channel == 1 && report != nullptr && report->ntp == 0)
            rtcp_sender_report(packet.data, report);
        if (packet.channel == 0 && rtp_parse(packet.data, &rtp) && rtp.marker) {
            *stamp = rtp.timestamp;
            return true;
        }
    }
    return false;
}

TEST(RtspTime, RtpTimeStampsRunFromTheFrameTimeStampsAt90kHz)
{
    LiveStreamRig rig(clip());
    RtspWireClient client;
    ASSERT_TRUE(start_playing(rig, &client));
    uint32_t last = 0;
    ASSERT_TRUE(next_frame(&client, &last));
    for (int i = 1; i < 30; ++i) {
        uint32_t stamp = 0;
        ASSERT_TRUE(next_frame(&client, &stamp));
        EXPECT_EQ(stamp - last, 3600u) << "frame " << i << ": 40 ms after the one before";
        last = stamp;
    }
}

// `ntp` moved on by `us` microseconds (NTP: seconds in the high half, fraction low).
static uint64_t ntp_after(uint64_t ntp, uint64_t us)
{
    return ntp + ((us / 1000000) << 32) + (((us % 1000000) << 32) / 1000000);
}

TEST(RtspTime, NewPairMovesTheRtpTimeLineByItsNtpDifference)
{
    // Both pairs are made from one reading of the clocks, so that no time passing
    // between two readings (long under an emulator or on a loaded machine) shows up.
    const uint64_t first_ts = rtsp_get_reltime();
    const uint64_t ntp_at_first = rtsp_get_ntptime();
    LiveStreamRig rig(clip(), first_ts, ntp_at_first);
    RtspWireClient client;
    ASSERT_TRUE(start_playing(rig, &client));
    // The same instant now reads one second later in NTP time.
    const uint64_t rel = rtsp_get_reltime();
    const uint64_t one_second_later = ntp_after(ntp_at_first, rel - first_ts) + (uint64_t(1) << 32);
    ASSERT_EQ(rtsp_sync_video_ts(rig.session(), rel, one_second_later), 0);
    // The frames queued before the new pair, then ten after the step (six seconds at most).
    std::vector<uint32_t> steps;
    uint32_t last = 0;
    ASSERT_TRUE(next_frame(&client, &last));
    for (int frames = 1, after_step = 0; frames < 150 && after_step < 10; ++frames) {
        uint32_t stamp = 0;
        ASSERT_TRUE(next_frame(&client, &stamp));
        if (stamp - last != 3600u)
            steps.push_back(stamp - last);
        after_step += !steps.empty();
        last = stamp;
    }
    ASSERT_EQ(steps.size(), 1u) << "one jump where the new pair took over";
    EXPECT_NEAR(double(steps[0]), 3600.0 + 90000.0, 2.0);
}

TEST(RtspTime, SenderReportsGiveEachFrameTheNtpTimeOfTheSyncedPair)
{
    // An NTP time far from today's: only the pair can have put it in the reports.
    const uint64_t ntp_at_first = (uint64_t(3900000000u) << 32) | 0x80000000u;
    const uint64_t first_ts = rtsp_get_reltime() + 100000;
    LiveStreamRig rig(clip(), first_ts, ntp_at_first);
    RtspWireClient client;
    ASSERT_TRUE(start_playing(rig, &client));
    SenderReport report;
    std::vector<uint32_t> stamps(1);
    ASSERT_TRUE(next_frame(&client, &stamps[0], &report));
    while (report.ntp == 0 || stamps.size() < 5) {
        stamps.push_back(0);
        ASSERT_TRUE(next_frame(&client, &stamps.back(), &report)) << "no sender report";
    }

    for (uint32_t stamp : {stamps.front(), stamps.back()}) {
        // Frame k was taken at first_ts + k * 40 ms, NTP time ntp_at_first + k * 40 ms.
        int64_t ticks = int32_t(stamp - report.rtp);
        int64_t frame_ntp = ntp_ns(report.ntp) + ticks * 1000000000 / 90000;
        int64_t since_first = frame_ntp - ntp_ns(ntp_at_first);
        int64_t k = std::llround(double(since_first) / kFrameNs);
        SCOPED_TRACE("frame " + std::to_string(k));
        EXPECT_LT(std::llabs(since_first - k * kFrameNs), 1000000) << "more than 1 ms off";
        EXPECT_GE(k, 0);
        EXPECT_LE(uint64_t(k), rig.feeder().sent());
    }
}

} // namespace
