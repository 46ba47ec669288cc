#include "stream_stopper.h"

#include <chrono>
#include <csignal>
#include <pthread.h>

namespace {

// How soon the stop is given again while the start runs after a signal. One of them
// lands after the start's set-up, and the stream then ends after its next packet; the
// thread wakes this often only between the signal and the start's return.
constexpr std::chrono::milliseconds kStopAgain{100};

sigset_t stop_signals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

} // namespace

StreamStopper::StreamStopper(std::function<void()> stop) : stop_(std::move(stop))
{
    const sigset_t set = stop_signals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    thread_ = std::thread([this] { take_signals(); });
}

StreamStopper::~StreamStopper()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
    }
    // The thread waits for the signals it has blocked; one sent to it alone wakes it.
    pthread_kill(thread_.native_handle(), SIGTERM);
    thread_.join();
}

void StreamStopper::take_signals()
{
    const sigset_t set = stop_signals();
    for (;;) {
        int signo = 0;
        if (sigwait(&set, &signo) != 0)
            return; // only for a set that names no signal
        std::unique_lock<std::mutex> lock(mutex_);
        if (ending_)
            return;
        signalled_ = true;
        stop_until_returned(lock);
    }
}

void StreamStopper::stop_until_returned(std::unique_lock<std::mutex> &lock)
{
    while (stream_ == Stream::kRunning) {
        lock.unlock();
        stop_();
        lock.lock();
        returned_cv_.wait_for(lock, kStopAgain, [this] { return stream_ != Stream::kRunning; });
    }
}

int StreamStopper::run(const std::function<int()> &stream)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (signalled_)
            return 0;
        stream_ = Stream::kRunning;
    }
    const int result = stream();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stream_ = Stream::kReturned;
    }
    returned_cv_.notify_all();
    return result;
}
