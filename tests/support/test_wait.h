#pragma once
// Waiting for the simulation in tests. Its threads keep real time (sensors at 30
// frames a second, the panel's refresh), but a sanitizer build on a machine whose
// every core is busy runs them many times slower than that. So a test polls for the
// event it needs, and only a broken program ever reaches the deadline; then the
// failure says what was seen, not just "false".

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace test_wait {

// A ThreadSanitizer build with every core loaded has needed tens of seconds for a
// few frames; a working program never comes near this, a broken one costs it once.
constexpr std::chrono::seconds kDeadline{60};
// The same, for the stand-ins' own time-outs in milliseconds.
constexpr int kDeadlineMs = 60 * 1000;

// Polls `done` every `interval` until it holds. Past `deadline`, the failure says
// what `seen` describes at that moment.
inline ::testing::AssertionResult
until(const std::function<bool()> &done, const std::function<std::string()> &seen,
      std::chrono::milliseconds deadline = kDeadline,
      std::chrono::milliseconds interval = std::chrono::milliseconds(5))
{
    const auto give_up = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up)
            return ::testing::AssertionFailure()
                   << "not within " << deadline.count() << " ms: " << seen();
        std::this_thread::sleep_for(interval);
    }
    return ::testing::AssertionSuccess();
}

} // namespace test_wait
