/*
 * Feeds encoded frames into one media pipeline's appsrc, holding a reference to both the media and
 * the source until release. start_with pushes an initial run of frames, then offer pushes each
 * live frame unless the source is backed up. After any drop the feed refuses frames until a key
 * frame, so the pipeline resumes only at one.
 */
#include "stream_feed.h"

#include <utility>

StreamFeed::StreamFeed(GstRTSPMedia *media, GstAppSrc *src)
    : media_(GST_RTSP_MEDIA(g_object_ref(media))), src_(GST_APP_SRC(gst_object_ref(src)))
{}

// The moved-from feed holds null pointers, so its destructor releases nothing.
StreamFeed::StreamFeed(StreamFeed &&other) noexcept
    : media_(std::exchange(other.media_, nullptr)), src_(std::exchange(other.src_, nullptr)),
      waiting_for_key_(other.waiting_for_key_)
{}

StreamFeed &StreamFeed::operator=(StreamFeed &&other) noexcept
{
    if (this != &other) {
        // Drops this feed's own references before taking over the other's.
        release();
        media_ = std::exchange(other.media_, nullptr);
        src_ = std::exchange(other.src_, nullptr);
        waiting_for_key_ = other.waiting_for_key_;
    }
    return *this;
}

StreamFeed::~StreamFeed()
{
    release();
}

void StreamFeed::release()
{
    if (src_ != nullptr)
        gst_object_unref(src_);
    if (media_ != nullptr)
        g_object_unref(media_);
    src_ = nullptr;
    media_ = nullptr;
}

void StreamFeed::start_with(const std::vector<BufferRef> &frames, bool starts_at_key_frame)
{
    // gst_app_src_push_buffer takes ownership of the buffer it is given, hence a new reference per
    // push.
    for (const BufferRef &frame : frames)
        gst_app_src_push_buffer(src_, frame.new_ref());
    waiting_for_key_ = !starts_at_key_frame;
}

bool StreamFeed::offer(const BufferRef &frame, bool key_frame)
{
    // A drop from lag, or a non-key frame while waiting, keeps the feed waiting until a key frame
    // arrives while the source is not lagging.
    if (lagging() || (waiting_for_key_ && !key_frame)) {
        waiting_for_key_ = true;
        return false;
    }
    waiting_for_key_ = false;
    // A pipeline that stopped meanwhile refuses the buffer (flushing); the feed goes
    // away when the media reports it unprepared.
    gst_app_src_push_buffer(src_, frame.new_ref());
    return true;
}

void StreamFeed::end()
{
    gst_app_src_end_of_stream(src_);
}

bool StreamFeed::lagging() const
{
    // Either limit alone counts as lagging, and since this reads the current queue level, it
    // clears as the pipeline drains.
    return gst_app_src_get_current_level_buffers(src_) > kMaxQueuedFrames ||
           gst_app_src_get_current_level_bytes(src_) > kMaxQueuedBytes;
}
