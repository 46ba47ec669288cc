#pragma once
// Ends the stream on the first SIGINT or SIGTERM, whenever it comes.
//
// The streaming pipe's stop only marks a stream that the start has already set up: the
// start clears the mark while it sets up, so a stop given before that is lost. And a
// signal may come at any moment: during the media framework's start-up, between the
// start's call and its set-up, while the stream runs, during its teardown. So SIGINT
// and SIGTERM are blocked in every thread of the process and taken by one thread of
// this class: on the first it keeps the stream from starting, or gives the stop again
// and again until the start has returned. Nothing runs in signal context.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class StreamStopper {
  public:
    // Blocks SIGINT and SIGTERM in the calling thread, and so in every thread started
    // from it afterwards, and starts the thread that takes them. Make it before any
    // other thread (the media framework's, the RTSP server's) exists.
    explicit StreamStopper(std::function<void()> stop);
    // Ends the signal thread. Signals that come later stay blocked.
    ~StreamStopper();
    StreamStopper(const StreamStopper &) = delete;
    StreamStopper &operator=(const StreamStopper &) = delete;

    // Runs `stream` (which blocks while the stream runs) unless a signal came before
    // it could start; while it runs, a signal gives the stop until it has returned.
    // Returns its result, or 0 when it never started.
    int run(const std::function<int()> &stream);

  private:
    enum class Stream { kNotStarted, kRunning, kReturned };
    void take_signals();
    void stop_until_returned(std::unique_lock<std::mutex> &lock);

    const std::function<void()> stop_;
    std::mutex mutex_;
    std::condition_variable returned_cv_;
    Stream stream_ = Stream::kNotStarted;
    bool signalled_ = false;
    bool ending_ = false;
    std::thread thread_;
};
