#include "rtsp_clock.h"

#include "rtsp_demo.h"

#include <ctime>

namespace {

constexpr uint64_t kNtpUnixOffsetSeconds = 2208988800ULL; // 1900-01-01 to 1970-01-01
constexpr uint64_t kNsPerSecond = 1000000000ULL;

timespec read_clock(clockid_t id)
{
    timespec now{};
    clock_gettime(id, &now);
    return now;
}

} // namespace

extern "C" uint64_t rtsp_get_reltime(void)
{
    timespec now = read_clock(CLOCK_MONOTONIC);
    return static_cast<uint64_t>(now.tv_sec) * 1000000ULL +
           static_cast<uint64_t>(now.tv_nsec) / 1000;
}

extern "C" uint64_t rtsp_get_ntptime(void)
{
    timespec now = read_clock(CLOCK_REALTIME);
    uint64_t seconds = static_cast<uint64_t>(now.tv_sec) + kNtpUnixOffsetSeconds;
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

uint64_t ntp_to_ns(uint64_t ntp)
{
    uint64_t seconds = ntp >> 32;
    uint64_t fraction = ntp & 0xffffffffULL;
    return seconds * kNsPerSecond + ((fraction * kNsPerSecond) >> 32);
}

GstClockTime frame_running_time(const TimePair &pair, uint64_t ts_us)
{
    int64_t offset_us = static_cast<int64_t>(ts_us - pair.rel_us);
    uint64_t base = ntp_to_ns(pair.ntp);
    if (offset_us < 0 && static_cast<uint64_t>(-offset_us) * 1000 > base)
        return 0;
    return base + static_cast<uint64_t>(offset_us) * 1000;
}

GstClock *session_clock_new(const TimePair &pair)
{
    // A system clock of its own: its internal time is CLOCK_MONOTONIC, the clock of
    // rtsp_get_reltime, so the calibration below is exactly the pair.
    auto *clock = GST_CLOCK(
        g_object_new(GST_TYPE_SYSTEM_CLOCK, "clock-type", GST_CLOCK_TYPE_MONOTONIC, nullptr));
    gst_object_ref_sink(clock);
    session_clock_follow(clock, pair);
    return clock;
}

void session_clock_follow(GstClock *clock, const TimePair &pair)
{
    gst_clock_set_calibration(clock, pair.rel_us * 1000, ntp_to_ns(pair.ntp), 1, 1);
}
