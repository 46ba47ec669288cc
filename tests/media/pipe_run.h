#pragma once
// The streaming pipe run the way its tests need it: rockit_pipe_rtsp_start(0) on a
// thread of its own, until its stream flows.
//
// The stream thread waits 3000 ms for each packet and ends the stream when none comes.
// On a loaded machine (sanitizer builds, an emulated one, other builds beside) the
// encoder's first 1080p picture, which opens the codec, has taken longer than that, and
// the pipe then ends by itself after a full teardown, as it must. A test that needs
// the stream flowing starts it again, up to the shared deadline, and says so if it
// never flowed.

#include "linkage_stream.h"
#include "test_wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>

class PipeRun {
  public:
    static constexpr int kNoResult = -12345;

    // Starts the pipe, and starts it again each time it has ended by itself with 0
    // before `flowing` holds; `restarting` runs before each new start (to forget what
    // the ended run left). Fails when the pipe failed, or never flowed in time; then
    // `seen` tells what there was.
    ::testing::AssertionResult start_until(const std::function<bool()> &flowing,
                                           const std::function<void()> &restarting = {},
                                           const std::function<std::string()> &seen = {})
    {
        start();
        ended_early_ = 0;
        int failed = 0;
        ::testing::AssertionResult flowed = test_wait::until(
            [&] {
                if (flowing())
                    return true;
                if (!returned())
                    return false;
                // A failure is the pipe's own: no later run would flow either.
                failed = result_.get();
                if (failed != 0)
                    return true;
                ++ended_early_;
                if (restarting)
                    restarting();
                start();
                return false;
            },
            [&] {
                return "no flowing stream (" + (seen ? seen() : std::string("-")) +
                       "); the pipe ended by itself " + std::to_string(ended_early_) +
                       " times before it flowed";
            });
        if (failed != 0)
            return ::testing::AssertionFailure() << "the pipe failed with " << failed;
        return flowed;
    }

    // How many times the last start_until found the pipe ended by itself before it flowed.
    int ended_early() const { return ended_early_; }

    // Starts the pipe once.
    void start()
    {
        result_ = std::async(std::launch::async, [] { return rockit_pipe_rtsp_start(0); });
    }

    // Whether the start has returned.
    bool returned() const
    {
        return result_.valid() &&
               result_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }

    // Whether a start has not been waited for yet.
    bool running() const { return result_.valid(); }

    // The start's result once it has returned, or kNoResult when it did not within
    // the shared deadline (or no start is waiting).
    int result()
    {
        if (!result_.valid() || result_.wait_for(test_wait::kDeadline) != std::future_status::ready)
            return kNoResult;
        return result_.get();
    }

  private:
    std::future<int> result_;
    int ended_early_ = 0;
};
