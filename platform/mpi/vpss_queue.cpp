// Output buffers of a processing channel.

#include "vpss_queue.h"

#include "mb_internal.h"

#include <algorithm>

namespace {

// Makes one buffer of at least `bytes` and records the block's real size, so a later take can
// reuse it for any picture no larger. A block without an address is released, and *buf is left
// untouched on failure.
bool buffer_make(size_t bytes, VpssOutQueue::Buffer *buf)
{
    const MB_BLK blk = mb_block_create(bytes);
    size_t size = 0;
    void *addr = blk == nullptr ? nullptr : mb_block_addr(blk, &size);
    if (addr == nullptr) {
        if (blk != nullptr)
            mb_block_release(blk);
        return false;
    }
    *buf = VpssOutQueue::Buffer{blk, static_cast<RK_U8 *>(addr), size};
    return true;
}

} // namespace

VpssOutQueue::VpssOutQueue(RK_U32 buf_count, RK_U32 depth)
    : buf_count_(buf_count), depth_(std::max<RK_U32>(depth, 1))
{}

VpssOutQueue::~VpssOutQueue()
{
    for (MB_BLK blk : close())
        mb_block_release(blk);
}

size_t VpssOutQueue::count() const
{
    // Counts every buffer the channel owns; out_ counts those the worker has taken and not yet put
    // back, which sit in no list.
    return free_.size() + queued_.size() + held_.size() + out_;
}

bool VpssOutQueue::take(size_t bytes, Buffer *buf)
{
    if (closed_)
        return false;
    Buffer got;
    if (!free_.empty()) {
        got = free_.back();
        free_.pop_back();
    } else if (count() >= buf_count_) {
        if (queued_.empty())
            return false; // the user holds every buffer
        got = queued_.front().buf;
        queued_.pop_front();
    }
    // The input's size may have changed since the buffer was made.
    if (got.size < bytes) {
        // The old block is released first, so if making the new one fails the buffer is gone,
        // count() falls, and a later take may make one again.
        if (got.blk != nullptr)
            mb_block_release(got.blk);
        if (!buffer_make(bytes, &got))
            return false;
    }
    *buf = got;
    ++out_;
    return true;
}

void VpssOutQueue::put(const Buffer &buf, const VIDEO_FRAME_INFO_S &frame)
{
    --out_;
    // Once the queue is closed the worker's buffer has no list to return to, so it is freed here.
    if (closed_)
        mb_block_release(buf.blk);
    else
        queued_.push_back(Queued{buf, frame});
}

bool VpssOutQueue::ready() const
{
    return !queued_.empty() && held_.size() < depth_;
}

bool VpssOutQueue::get(VIDEO_FRAME_INFO_S *frame)
{
    if (!ready())
        return false;
    *frame = queued_.front().frame;
    held_.push_back(queued_.front().buf);
    queued_.pop_front();
    return true;
}

bool VpssOutQueue::release(MB_BLK blk)
{
    auto it = std::find_if(held_.begin(), held_.end(),
                           [blk](const Buffer &buf) { return buf.blk == blk; });
    if (it == held_.end())
        return false;
    free_.push_back(*it);
    held_.erase(it);
    return true;
}

std::vector<MB_BLK> VpssOutQueue::close()
{
    closed_ = true;
    for (const Buffer &buf : free_)
        mb_block_release(buf.blk);
    for (const Queued &queued : queued_)
        mb_block_release(queued.buf.blk);
    std::vector<MB_BLK> held;
    for (const Buffer &buf : held_)
        held.push_back(buf.blk);
    free_.clear();
    queued_.clear();
    held_.clear();
    return held;
}
