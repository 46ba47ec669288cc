#pragma once
// One encoder channel: its settings, its reception of pictures, the encoder thread and
// its stream buffers.
//
// Pictures come in through push() (from a bind, on the source's thread): while the
// channel receives, each one that passes the frame-rate control is copied into the
// channel's one waiting slot, or dropped when the slot is still taken (the encoder is
// behind or every stream buffer is held). The encoder thread takes the waiting picture,
// waits for a free stream buffer, encodes it and queues the packet. Settings changed
// meanwhile reach the codec before the next picture (a new stream, starting at an IDR).
// Thread-safe.

#include "mpi_venc_testing.h"
#include "venc_stream.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct VencAccessUnit;

class VencChannel {
  public:
    // Makes the stream buffers and starts the encoder thread; null, with the code in
    // *code, when the buffers cannot be made.
    static std::shared_ptr<VencChannel> create(const VencSettings &settings, RK_S32 *code);
    ~VencChannel();
    VencChannel(const VencChannel &) = delete;
    VencChannel &operator=(const VencChannel &) = delete;

    // Stops the encoder thread and wakes every waiter of the stream.
    void stop();

    VencSettings settings();
    // Runs `change` on the settings; when it succeeds, the codec picks them up before
    // the next picture and `op` is recorded as a call taken.
    template <class F> RK_S32 change(const char *op, F change)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const RK_S32 code = change(settings_);
        if (code == 0) {
            dirty_ = true;
            calls_.push_back(op);
        }
        return code;
    }
    void record_call(const char *op);
    std::vector<std::string> calls();
    VencCounters counters();

    // Reception: `count` pictures, -1 without limit. False, receiving nothing, once the
    // channel is retired.
    bool start_recv(RK_S32 count);
    void stop_recv();
    bool receiving();
    // Marks the channel as going away, so that no reception starts on it any more; false,
    // leaving it as it was, while it receives.
    bool retire();
    void push(const VIDEO_FRAME_INFO_S &frame);

    VencStreamQueue &stream() { return stream_; }

  private:
    // The picture waiting for the encoder thread, as a copy of its NV12 pixels.
    struct Waiting {
        std::vector<RK_U8> nv12;
        VIDEO_FRAME_S frame{};
        bool stream_end = false;
        bool full = false;
    };

    explicit VencChannel(const VencSettings &settings);
    bool rate_passes_locked();
    void run();
    void encode(const VencSettings &settings, bool fresh, const Waiting &picture);
    void queue_unit(const VencAccessUnit &unit, bool stream_end);

    std::mutex mutex_;                   // guards everything up to stream_
    std::condition_variable waiting_cv_; // a picture waits, or the thread is to stop
    VencSettings settings_;
    bool dirty_ = true;
    bool receiving_ = false;
    bool retired_ = false;
    RK_S32 recv_left_ = -1; // pictures still to take in, -1 without limit
    double rate_credit_ = 0;
    Waiting waiting_;
    bool quit_ = false;
    VencCounters counters_;
    std::vector<std::string> calls_;

    VencStreamQueue stream_;

    // Encoder thread only.
    struct Codec;
    std::unique_ptr<Codec> codec_;
    std::thread thread_;
};
