#include "gop_cache.h"

#include <utility>

void GopCache::set_parameter_sets(std::vector<uint8_t> sets)
{
    parameter_sets_ = std::move(sets);
}

void GopCache::add(const BufferRef &frame, const AccessUnitFacts &facts, const uint8_t *data,
                   size_t len)
{
    last_pts_ = GST_BUFFER_PTS(frame.get());
    if (facts.has_sps && facts.has_pps)
        parameter_sets_ = h264_parameter_sets(data, len);
    if (facts.has_idr) {
        frames_.clear();
        bytes_ = 0;
        if (parameter_sets_.empty())
            return; // undecodable for a newcomer: wait for a key frame with sets
        frames_.push_back(key_frame_with_sets(frame, facts, data, len));
        bytes_ = len;
        return;
    }
    if (frames_.empty())
        return;
    if (frames_.size() >= kMaxFrames || bytes_ + len > kMaxBytes) {
        frames_.clear();
        bytes_ = 0;
        return;
    }
    frames_.push_back(frame);
    bytes_ += len;
}

BufferRef GopCache::key_frame_with_sets(const BufferRef &frame, const AccessUnitFacts &facts,
                                        const uint8_t *data, size_t len) const
{
    if (facts.has_sps && facts.has_pps)
        return frame;
    // The encoder left the sets out before this key frame: a newcomer needs them in
    // front of it, in the same access unit.
    GstBuffer *joined = gst_buffer_new_allocate(nullptr, parameter_sets_.size() + len, nullptr);
    gst_buffer_fill(joined, 0, parameter_sets_.data(), parameter_sets_.size());
    gst_buffer_fill(joined, parameter_sets_.size(), data, len);
    GST_BUFFER_PTS(joined) = GST_BUFFER_PTS(frame.get());
    return BufferRef(joined);
}

std::vector<BufferRef> GopCache::start_frames() const
{
    if (!frames_.empty() || parameter_sets_.empty())
        return frames_;
    GstBuffer *sets = gst_buffer_new_memdup(parameter_sets_.data(), parameter_sets_.size());
    GST_BUFFER_PTS(sets) = last_pts_;
    return {BufferRef(sets)};
}

void GopCache::clear()
{
    frames_.clear();
    bytes_ = 0;
}
