#pragma once
// The session's time line. Frames carry time stamps in microseconds on the monotonic
// clock of rtsp_get_reltime; a pair (reltime, NTP time) read at one instant ties that
// clock to wall-clock time. A frame's RTP time stamp is its NTP time at 90 kHz, and a
// sender report gives the NTP time of now with its RTP time on the same scale, so RTP
// and NTP time stay in step for every client, and a new pair moves the RTP time line
// by exactly the NTP difference it brings.

#include <cstdint>

struct TimePair {
    uint64_t rel_us = 0; // rtsp_get_reltime at the instant
    uint64_t ntp = 0;    // rtsp_get_ntptime at the same instant
};

TimePair time_pair_now();

// The NTP time (32.32 fixed point) of the instant `ts_us` on the reltime clock,
// through `pair`; 0 for an instant before 1900 on that reading.
uint64_t ntp_at(const TimePair &pair, uint64_t ts_us);

// The RTP time (90 kHz, wrapping) of an NTP time.
uint32_t rtp_time_of(uint64_t ntp);
