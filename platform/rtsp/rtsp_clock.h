#pragma once
// The session's time line. Frames carry time stamps in microseconds on the
// monotonic clock of rtsp_get_reltime; a pair (reltime, NTP time) read at one instant
// ties that clock to wall-clock time. Every client pipeline of a session runs on one
// GStreamer clock that reads NTP time in nanoseconds (since 1900) through that pair,
// with base time 0, so a buffer's running time is the NTP time of its frame: the
// payloader turns it into the RTP time stamp and the RTP session's sender reports
// read the same clock, which keeps RTP and NTP time in step for every client.

#include <gst/gst.h>

#include <cstdint>

struct TimePair {
    uint64_t rel_us = 0; // rtsp_get_reltime at the instant
    uint64_t ntp = 0;    // rtsp_get_ntptime at the same instant
};

TimePair time_pair_now();

// NTP time (32.32 fixed point) in nanoseconds since 1900.
uint64_t ntp_to_ns(uint64_t ntp);

// The running time of a frame taken at `ts_us`: its NTP time in nanoseconds through
// `pair`, or 0 for a time stamp from before 1900 on that reading.
GstClockTime frame_running_time(const TimePair &pair, uint64_t ts_us);

// A new clock that reads NTP nanoseconds through `pair`; the caller owns it.
GstClock *session_clock_new(const TimePair &pair);
// Moves the clock to a new pair.
void session_clock_follow(GstClock *clock, const TimePair &pair);
