/*
 * Reads the monotonic and real-time clocks and converts between microseconds, NTP 32.32 fixed
 * point and 90 kHz RTP time, all in integer arithmetic.
 */
#include "rtsp_clock.h"

#include "rtsp_demo.h"

#include <ctime>

namespace {

constexpr uint64_t kNtpUnixOffsetSeconds = 2208988800ULL; // 1900-01-01 to 1970-01-01
constexpr uint64_t kNsPerSecond = 1000000000ULL;
constexpr uint64_t kUsPerSecond = 1000000ULL;
constexpr uint64_t kRtpClockRate = 90000;

timespec read_clock(clockid_t id)
{
    timespec now{};
    clock_gettime(id, &now);
    return now;
}

// A span of microseconds in NTP's 32.32 form.
uint64_t ntp_span(uint64_t us)
{
    // Whole seconds go to the high 32 bits, and the remainder is scaled to a fraction of 2^32. For
    // example, 1.5 s gives 2^32 + 2^31.
    return ((us / kUsPerSecond) << 32) + (((us % kUsPerSecond) << 32) / kUsPerSecond);
}

} // namespace

extern "C" uint64_t rtsp_get_reltime(void)
{
    timespec now = read_clock(CLOCK_MONOTONIC);
    return static_cast<uint64_t>(now.tv_sec) * kUsPerSecond +
           static_cast<uint64_t>(now.tv_nsec) / 1000;
}

extern "C" uint64_t rtsp_get_ntptime(void)
{
    timespec now = read_clock(CLOCK_REALTIME);
    uint64_t seconds = static_cast<uint64_t>(now.tv_sec) + kNtpUnixOffsetSeconds;
    // tv_nsec is always below one second, so the scaled fraction stays under 2^32.
    uint64_t fraction = (static_cast<uint64_t>(now.tv_nsec) << 32) / kNsPerSecond;
    return (seconds << 32) | (fraction & 0xffffffffULL);
}

TimePair time_pair_now()
{
    TimePair pair;
    pair.rel_us = rtsp_get_reltime();
    pair.ntp = rtsp_get_ntptime();
    return pair;
}

uint64_t ntp_at(const TimePair &pair, uint64_t ts_us)
{
    if (ts_us >= pair.rel_us)
        return pair.ntp + ntp_span(ts_us - pair.rel_us);
    uint64_t back = ntp_span(pair.rel_us - ts_us);
    // Going back further than the pair's NTP time clamps the result to 0 instead of wrapping.
    return back > pair.ntp ? 0 : pair.ntp - back;
}

uint32_t rtp_time_of(uint64_t ntp)
{
    uint64_t seconds = ntp >> 32;
    uint64_t fraction = ntp & 0xffffffffULL;
    // Seconds and fraction are scaled separately, and the sum wraps at 32 bits. For example, a
    // fraction of 2^31 (half a second) adds 45000 ticks.
    return static_cast<uint32_t>(seconds * kRtpClockRate + ((fraction * kRtpClockRate) >> 32));
}
