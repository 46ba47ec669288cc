/*
 * A key frame restarts the cache, later frames are appended, and overflow empties it until the
 * next key frame.
 */
#include "gop_cache.h"

void GopCache::add(const SharedFrame &frame)
{
    if (frame->key) {
        clear();
    } else if (frames_.empty()) {
        return;
    } else if (frames_.size() >= kMaxFrames || bytes_ + frame->bytes.size() > kMaxBytes) {
        clear();
        return;
    }
    frames_.push_back(frame);
    bytes_ += frame->bytes.size();
}

void GopCache::clear()
{
    frames_.clear();
    bytes_ = 0;
}
