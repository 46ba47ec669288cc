#pragma once
// A server on port 554 serving H.264 at /live/0, fed from a clip at 25 frames a second
// the way the streaming path feeds it: each frame sent, then the server's event step.

#include "frame_feeder.h"
#include "h264_clip.h"
#include "rtsp_demo.h"
#include "rtsp_testing.h"

#include <memory>

class LiveStreamRig {
  public:
    // With `ntp_at_first_ts` non-zero, the session's time pair is (first_ts, it) before
    // the first frame; `first_ts` 0 is now.
    explicit LiveStreamRig(const H264Clip &clip, uint64_t first_ts = 0,
                           uint64_t ntp_at_first_ts = 0);
    ~LiveStreamRig(); // stops feeding, deletes the session and the server
    LiveStreamRig(const LiveStreamRig &) = delete;
    LiveStreamRig &operator=(const LiveStreamRig &) = delete;

    bool serving() const { return server_ != nullptr && session_ != nullptr; }
    rtsp_demo_handle server() const { return server_; }
    rtsp_session_handle session() const { return session_; }
    FrameFeeder &feeder() { return *feeder_; }
    rtsp_test_session_stats stats() const;

  private:
    rtsp_demo_handle server_ = nullptr;
    rtsp_session_handle session_ = nullptr;
    std::unique_ptr<FrameFeeder> feeder_;
};
