/*
 * Creates the server on port 554 with one H.264 session at /live/0, pins the session's
 * timestamp-to-NTP pair when asked, and starts a feeder whose callback sends each frame and then
 * runs one server event step.
 */
#include "live_stream_rig.h"

LiveStreamRig::LiveStreamRig(const H264Clip &clip, uint64_t first_ts, uint64_t ntp_at_first_ts)
{
    server_ = create_rtsp_demo(554);
    session_ = rtsp_new_session(server_, "/live/0");
    rtsp_set_video(session_, RTSP_CODEC_H264, nullptr, 0);
    if (first_ts == 0)
        first_ts = rtsp_get_reltime();
    if (ntp_at_first_ts != 0)
        rtsp_sync_video_ts(session_, first_ts, ntp_at_first_ts);
    // The callback copies the handles, so it holds no pointer to the rig.
    rtsp_session_handle session = session_;
    rtsp_demo_handle server = server_;
    feeder_ = std::make_unique<FrameFeeder>(
        clip,
        [session, server](const uint8_t *data, int len, uint64_t ts) {
            rtsp_tx_video(session, data, len, ts);
            rtsp_do_event(server);
        },
        first_ts);
}

LiveStreamRig::~LiveStreamRig()
{
    feeder_->stop();
    rtsp_del_session(session_);
    rtsp_del_demo(server_);
}

rtsp_test_session_stats LiveStreamRig::stats() const
{
    rtsp_test_session_stats stats{};
    rtsp_test_session_stats_get(session_, &stats);
    return stats;
}
