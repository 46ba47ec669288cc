#pragma once
// The output buffers of one enabled processing channel.
//
// A buffer is free, out (being filled by the group's worker), queued (a frame made and
// not yet taken) or held (taken by the user). The worker takes a free buffer, makes a
// new one while the channel has fewer than its buffer count, or else takes the oldest
// queued frame's buffer (that frame is dropped); when the user holds every buffer the
// picture is lost. The user holds at most the channel's depth at once: while it does,
// no queued frame is handed out. Once the channel is disabled the queue is closed: it
// frees what is free or queued, hands the held blocks to its caller, and frees the
// buffers that come back from the worker. Not thread-safe: the group's lock guards it.

#include "mpi_types.h"

#include <cstddef>
#include <deque>
#include <vector>

class VpssOutQueue {
  public:
    struct Buffer {
        MB_BLK blk = nullptr;
        RK_U8 *addr = nullptr;
        size_t size = 0;
    };

    // `depth` 0 lets the user hold one frame, as 1 does.
    VpssOutQueue(RK_U32 buf_count, RK_U32 depth);
    ~VpssOutQueue();
    VpssOutQueue(const VpssOutQueue &) = delete;
    VpssOutQueue &operator=(const VpssOutQueue &) = delete;

    // A buffer of at least `bytes` for the worker; false when none can be had.
    bool take(size_t bytes, Buffer *buf);
    // The worker's filled buffer, described by `frame`, becomes the newest frame.
    void put(const Buffer &buf, const VIDEO_FRAME_INFO_S &frame);

    // The oldest frame, now held by the user; false when none is queued or the user
    // holds as many as the depth allows.
    bool get(VIDEO_FRAME_INFO_S *frame);
    // Whether get would hand out a frame now.
    bool ready() const;
    // A held frame given back; false when the user does not hold `blk`.
    bool release(MB_BLK blk);

    bool closed() const { return closed_; }
    // Closes the queue; returns the blocks the user holds, which are now the caller's.
    std::vector<MB_BLK> close();

  private:
    struct Queued {
        Buffer buf;
        VIDEO_FRAME_INFO_S frame;
    };

    bool take_free(size_t bytes, Buffer *buf);
    size_t count() const;

    const RK_U32 buf_count_;
    const RK_U32 depth_;
    bool closed_ = false;
    RK_U32 out_ = 0;
    std::vector<Buffer> free_;
    std::deque<Queued> queued_;
    std::vector<Buffer> held_;
};
