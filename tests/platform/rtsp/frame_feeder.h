#pragma once
// Sends a clip's access units in a loop at 25 frames a second, as an encoder's stream
// thread would, on a thread of its own. Frame k carries the time stamp
// first_ts + k * 40 ms (microseconds on the clock of rtsp_get_reltime, now unless
// given) and is sent when that clock reaches it.

#include "h264_clip.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

class FrameFeeder {
  public:
    static constexpr uint64_t kPeriodUs = 40000;
    using Sink = std::function<void(const uint8_t *data, int len, uint64_t ts)>;

    FrameFeeder(const H264Clip &clip, Sink sink, uint64_t first_ts = 0);
    ~FrameFeeder(); // stops
    FrameFeeder(const FrameFeeder &) = delete;
    FrameFeeder &operator=(const FrameFeeder &) = delete;

    void stop();
    uint64_t sent() const { return sent_.load(); }
    uint64_t ts_of(uint64_t index) const { return first_ts_ + index * kPeriodUs; }
    // The longest time one call of the sink took so far.
    std::chrono::microseconds longest_send() const
    {
        return std::chrono::microseconds(longest_send_us_.load());
    }

  private:
    void run();

    const H264Clip &clip_;
    Sink sink_;
    uint64_t first_ts_;
    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> sent_{0};
    std::atomic<int64_t> longest_send_us_{0};
    std::thread thread_;
};
