/*
 * Runs the feeding loop on a thread of its own. Frame k is held until CLOCK_MONOTONIC reaches
 * ts_of(k), then passed to the sink. The count of sent frames and the longest sink call are kept
 * in atomics for the test to read.
 */
#include "frame_feeder.h"

#include "rtsp_demo.h"

#include <ctime>

namespace {

void sleep_until_us(uint64_t monotonic_us)
{
    // Sets an absolute wake-up time: 2500000 us gives 2 s and 500000000 ns. A non-zero return,
    // such as an interruption, sleeps again.
    timespec when{};
    when.tv_sec = static_cast<time_t>(monotonic_us / 1000000);
    when.tv_nsec = static_cast<long>(monotonic_us % 1000000) * 1000;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) != 0) {
    }
}

} // namespace

FrameFeeder::FrameFeeder(const H264Clip &clip, Sink sink, uint64_t first_ts)
    : clip_(clip), sink_(std::move(sink)), first_ts_(first_ts != 0 ? first_ts : rtsp_get_reltime())
{
    // The thread starts in the body, after every member is initialised. The clip is held by
    // reference, so it must outlive the feeder.
    thread_ = std::thread(&FrameFeeder::run, this);
}

FrameFeeder::~FrameFeeder()
{
    stop();
}

void FrameFeeder::stop()
{
    stop_.store(true);
    // joinable makes a second stop, such as the destructor's, do nothing.
    if (thread_.joinable())
        thread_.join();
}

void FrameFeeder::run()
{
    // An empty clip ends the loop at once. stop is seen only between frames, so stopping waits out
    // the current sleep and sink call.
    for (uint64_t index = 0; !stop_.load() && !clip_.units.empty(); ++index) {
        sleep_until_us(ts_of(index));
        // index % size repeats the clip while the time stamps keep rising. After a late frame the
        // next sleeps return at once, so frames go back to back until the schedule is met again.
        const std::vector<uint8_t> &unit = clip_.units[index % clip_.units.size()];
        auto begin = std::chrono::steady_clock::now();
        sink_(unit.data(), static_cast<int>(unit.size()), ts_of(index));
        int64_t took = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now() - begin)
                           .count();
        // Only this thread writes the maximum, so a plain load and store are enough.
        if (took > longest_send_us_.load())
            longest_send_us_.store(took);
        sent_.fetch_add(1);
    }
}
