// Stream buffers of an encoder channel: packets in buffer blocks, handed out and back.

#include "venc_stream.h"

#include "mb_internal.h"
#include "mpi_errno.h"

#include <chrono>
#include <cstring>

VencStreamQueue::~VencStreamQueue()
{
    // Held packets go too: the channel is gone, and their handles become unknown.
    for (Buffer &buffer : buffers_)
        if (buffer.blk != nullptr)
            mb_block_release(buffer.blk);
}

// size_ is set and the vector sized before any block is made. On a failure the call returns at
// once, and buffers with no block keep a null blk, which the destructor skips.
bool VencStreamQueue::open(RK_U32 count, RK_U32 size)
{
    size_ = size;
    buffers_.resize(count);
    for (Buffer &buffer : buffers_) {
        buffer.blk = mb_block_create(size);
        size_t mapped = 0;
        // A block that was not made leaves addr null, so the single check below covers both a
        // failed create and a failed map.
        if (buffer.blk != nullptr)
            buffer.addr = static_cast<RK_U8 *>(mb_block_addr(buffer.blk, &mapped));
        if (buffer.addr == nullptr)
            return false;
    }
    return true;
}

bool VencStreamQueue::any_free_locked() const
{
    for (const Buffer &buffer : buffers_)
        if (buffer.state == State::Free)
            return true;
    return false;
}

bool VencStreamQueue::wait_free()
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate is checked again after each wake, and a closed queue returns false even when
    // buffers are free.
    free_cv_.wait(lock, [this] { return closed_ || any_free_locked(); });
    return !closed_;
}

void VencStreamQueue::put(const std::vector<RK_U8> &bytes, const VencPacketInfo &info)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // put takes the lowest-index free buffer, while queue_ keeps the order of the puts, so get
    // hands packets out oldest first whichever buffers hold them.
    for (size_t i = 0; i < buffers_.size(); ++i) {
        Buffer &buffer = buffers_[i];
        if (buffer.state != State::Free)
            continue;
        std::memcpy(buffer.addr, bytes.data(), bytes.size());
        buffer.len = static_cast<RK_U32>(bytes.size());
        buffer.info = info;
        // seq rises by one for each packet put, so u32Seq from get shows the order the packets
        // were made in.
        buffer.seq = next_seq_++;
        buffer.state = State::Queued;
        queue_.push_back(i);
        packet_cv_.notify_all();
        return;
    }
}

RK_S32 VencStreamQueue::get(VENC_STREAM_S *stream, RK_CODEC_ID_E codec, RK_S32 milli_sec)
{
    std::unique_lock<std::mutex> lock(mutex_);
    auto ready = [this] { return closed_ || !queue_.empty(); };
    // A negative timeout waits for as long as it takes; 0 only checks once.
    if (milli_sec < 0)
        packet_cv_.wait(lock, ready);
    else
        packet_cv_.wait_for(lock, std::chrono::milliseconds(milli_sec), ready);
    // closed_ is checked before the queue, so after close even packets still queued are not handed
    // out.
    if (closed_)
        return RK_ERR_VENC_UNEXIST;
    if (queue_.empty())
        return RK_ERR_VENC_BUF_EMPTY;
    Buffer &buffer = buffers_[queue_.front()];
    queue_.pop_front();
    // The buffer cannot be refilled until release names its block.
    buffer.state = State::Held;
    // The pack is written into the caller's pstPack, which must point at a VENC_PACK_S.
    VENC_PACK_S &pack = *stream->pstPack;
    pack = VENC_PACK_S{};
    pack.pMbBlk = buffer.blk;
    pack.u32Len = buffer.len;
    pack.u64PTS = buffer.info.pts;
    pack.bFrameEnd = RK_TRUE;
    pack.bStreamEnd = buffer.info.stream_end ? RK_TRUE : RK_FALSE;
    stream->u32PackCount = 1;
    stream->u32Seq = buffer.seq;
    const VENC_STREAM_INFO_H264_S video{buffer.len, buffer.info.qp, buffer.info.ref_type};
    if (codec == RK_VIDEO_ID_AVC)
        stream->stH264Info = video;
    else if (codec == RK_VIDEO_ID_HEVC)
        stream->stH265Info = video;
    else
        stream->stJpegInfo = VENC_STREAM_INFO_JPEG_S{buffer.len, buffer.info.qp};
    return RK_SUCCESS;
}

RK_S32 VencStreamQueue::release(const VENC_STREAM_S *stream)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (Buffer &buffer : buffers_) {
        // Only a Held buffer with the same block matches, so a second release, or a block from
        // elsewhere, gives ILLEGAL_PARAM.
        if (buffer.blk == stream->pstPack->pMbBlk && buffer.state == State::Held) {
            buffer.state = State::Free;
            free_cv_.notify_all();
            return RK_SUCCESS;
        }
    }
    return RK_ERR_VENC_ILLEGAL_PARAM;
}

void VencStreamQueue::close()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // closed_ is set under the lock so that no waiter misses it, and the wakes come after the
        // unlock.
        closed_ = true;
    }
    packet_cv_.notify_all();
    free_cv_.notify_all();
}
