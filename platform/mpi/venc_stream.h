#pragma once
// The stream buffers of one encoder channel and the packets in them.
//
// A buffer is free, queued (holds a packet not yet taken) or held (taken by the user
// with GetStream until ReleaseStream). Only the channel's encoder thread puts packets,
// and it waits for a free buffer before it encodes, so a put always finds one.
// Thread-safe.

#include "mpi_venc.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

struct VencPacketInfo {
    RK_U64 pts = 0;
    VENC_REF_TYPE_E ref_type = BASE_IDRSLICE;
    RK_U32 qp = 0;
    bool stream_end = false;
};

class VencStreamQueue {
  public:
    VencStreamQueue() = default;
    ~VencStreamQueue();
    VencStreamQueue(const VencStreamQueue &) = delete;
    VencStreamQueue &operator=(const VencStreamQueue &) = delete;

    // Makes `count` buffers of `size` bytes; false when a block cannot be made.
    bool open(RK_U32 count, RK_U32 size);
    RK_U32 buffer_size() const { return size_; }

    // Waits until a buffer is free; false once the queue is closed.
    bool wait_free();
    // Copies a packet (at most buffer_size() bytes) into a free buffer and queues it.
    void put(const std::vector<RK_U8> &bytes, const VencPacketInfo &info);

    // GetStream and ReleaseStream of a channel of `codec`.
    RK_S32 get(VENC_STREAM_S *stream, RK_CODEC_ID_E codec, RK_S32 milli_sec);
    RK_S32 release(const VENC_STREAM_S *stream);

    // Wakes every waiter; from now on gets fail and wait_free returns false.
    void close();

  private:
    enum class State { Free, Queued, Held };
    struct Buffer {
        MB_BLK blk = nullptr;
        RK_U8 *addr = nullptr;
        State state = State::Free;
        RK_U32 len = 0;
        RK_U32 seq = 0;
        VencPacketInfo info;
    };
    bool any_free_locked() const;

    RK_U32 size_ = 0;
    std::mutex mutex_;                  // guards everything below
    std::condition_variable packet_cv_; // a packet was queued, or the queue closed
    std::condition_variable free_cv_;   // a buffer came free, or the queue closed
    std::vector<Buffer> buffers_;
    std::deque<size_t> queue_; // queued buffers, oldest first
    RK_U32 next_seq_ = 0;
    bool closed_ = false;
};
