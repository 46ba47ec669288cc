#include "live_session.h"

#include "rtsp_demo.h"
#include "rtsp_server.h"
#include "signal_ref.h"

#include <utility>

namespace {

// One pipeline per client: the session's frames come in through the appsrc as whole
// access units with their running times already set, and the payloader turns each
// into RTP packets (marker bit on the last) with the time stamp from that time.
constexpr const char *kClientPipeline =
    "( appsrc name=feed is-live=true format=time min-latency=0 max-bytes=0 "
    "caps=video/x-h264,stream-format=byte-stream,alignment=au "
    "! rtph264pay name=pay0 pt=96 config-interval=0 )";

// The RTP session's sender reports read the pipeline clock (NTP time through the
// session's pair) and relate it to the frames' own times, not to when they were sent.
void on_pipeline_element_added(GstBin *, GstElement *element, gpointer)
{
    GstElementFactory *factory = gst_element_get_factory(element);
    if (factory == nullptr ||
        g_strcmp0(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)), "rtpbin") != 0)
        return;
    gst_util_set_object_arg(G_OBJECT(element), "ntp-time-source", "clock-time");
    g_object_set(element, "rtcp-sync-send-time", FALSE, nullptr);
}

} // namespace

std::shared_ptr<LiveSession> LiveSession::create(std::shared_ptr<RtspServer> server,
                                                 std::string path)
{
    std::shared_ptr<LiveSession> session(new LiveSession(std::move(server), std::move(path)));
    g_signal_connect_data(session->factory_, "media-configure", G_CALLBACK(on_media_configure),
                          session->new_weak_self(), signal_ref_drop<LiveSession>, GConnectFlags(0));
    return session;
}

LiveSession::LiveSession(std::shared_ptr<RtspServer> server, std::string path)
    : path_(std::move(path)), server_(std::move(server)), pair_(time_pair_now())
{
    clock_ = session_clock_new(pair_);
    factory_ = gst_rtsp_media_factory_new();
    gst_rtsp_media_factory_set_launch(factory_, kClientPipeline);
    gst_rtsp_media_factory_set_shared(factory_, FALSE);
    gst_rtsp_media_factory_set_clock(factory_, clock_);
    gst_rtsp_media_factory_set_protocols(
        factory_,
        static_cast<GstRTSPLowerTrans>(GST_RTSP_LOWER_TRANS_UDP | GST_RTSP_LOWER_TRANS_TCP));
}

LiveSession::~LiveSession()
{
    close();
    g_object_unref(factory_);
    gst_object_unref(clock_);
}

gpointer LiveSession::new_weak_self()
{
    return signal_ref_new(weak_from_this());
}

int LiveSession::set_video(int codec_id, const uint8_t *codec_data, int data_len)
{
    if (codec_id != RTSP_CODEC_H264)
        return -1;
    std::vector<uint8_t> sets;
    if (codec_data != nullptr && data_len > 0) {
        sets = h264_parameter_sets(codec_data, static_cast<size_t>(data_len));
        if (sets.empty())
            return -1;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_)
        return -1;
    if (!sets.empty())
        cache_.set_parameter_sets(std::move(sets));
    video_set_ = true;
    return 0;
}

void LiveSession::sync(const TimePair &pair)
{
    std::lock_guard<std::mutex> lock(mutex_);
    pair_ = pair;
    session_clock_follow(clock_, pair);
}

int LiveSession::send(const uint8_t *data, size_t len, uint64_t ts_us)
{
    AccessUnitFacts facts = h264_scan(data, len);
    if (!facts.has_nal)
        return -1;
    BufferRef frame(gst_buffer_new_memdup(data, len));
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_ || !video_set_)
        return -1;
    GST_BUFFER_PTS(frame.get()) = frame_running_time(pair_, ts_us);
    ++frames_taken_;
    cache_.add(frame, facts, data, len);
    if (!mounted_ && cache_.has_key_frame())
        mount_locked();
    for (StreamFeed &feed : feeds_) {
        if (feed.offer(frame, facts.has_idr))
            ++frames_sent_;
        else
            ++frames_dropped_;
    }
    return 0;
}

// Clients find the path only once the session can start them with a picture: a
// client's set-up waits, on the client thread that serves every client, for the first
// frame of its pipeline. A DESCRIBE that came earlier waits for this (DescribeGate).
void LiveSession::mount_locked()
{
    gst_rtsp_mount_points_add_factory(server_->mounts(), path_.c_str(),
                                      GST_RTSP_MEDIA_FACTORY(g_object_ref(factory_)));
    mounted_ = true;
    describable_.notify_all();
}

void LiveSession::open_to_describes()
{
    std::shared_ptr<RtspServer> server;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        server = server_;
    }
    if (server != nullptr)
        server->describe_gate().add(path_, shared_from_this());
}

bool LiveSession::wait_until_describable(std::chrono::milliseconds wait)
{
    std::unique_lock<std::mutex> lock(mutex_);
    ++describes_waiting_;
    bool describable = describable_.wait_for(lock, wait, [this] { return mounted_ || closed_; });
    --describes_waiting_;
    return describable;
}

void LiveSession::close()
{
    std::shared_ptr<RtspServer> server;
    bool was_mounted = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_)
            return;
        closed_ = true;
        was_mounted = mounted_;
        server = std::move(server_);
        describable_.notify_all();
    }
    server->describe_gate().remove(path_, this);
    if (was_mounted)
        gst_rtsp_mount_points_remove_factory(server->mounts(), path_.c_str());
    server->drop_path(path_);
    std::vector<StreamFeed> feeds;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        feeds.swap(feeds_);
        cache_.clear();
    }
    for (StreamFeed &feed : feeds)
        feed.end();
}

void LiveSession::on_media_configure(GstRTSPMediaFactory *, GstRTSPMedia *media, gpointer weak_self)
{
    if (std::shared_ptr<LiveSession> self = signal_ref_lock<LiveSession>(weak_self))
        self->adopt_media(media);
}

void LiveSession::on_media_unprepared(GstRTSPMedia *media, gpointer weak_self)
{
    if (std::shared_ptr<LiveSession> self = signal_ref_lock<LiveSession>(weak_self))
        self->drop_feed(media);
}

// On the client thread, while a client sets up: the new pipeline gets the session's
// time line and starts with the cached frames before any later frame.
void LiveSession::adopt_media(GstRTSPMedia *media)
{
    GstElement *element = gst_rtsp_media_get_element(media);
    GstElement *src = gst_bin_get_by_name(GST_BIN(element), "feed");
    GstObject *pipeline = gst_object_get_parent(GST_OBJECT(element));
    // Base time 0 for good, so running time is NTP time (rtsp_clock.h).
    gst_element_set_start_time(GST_ELEMENT(pipeline), GST_CLOCK_TIME_NONE);
    gst_element_set_base_time(GST_ELEMENT(pipeline), 0);
    g_signal_connect(pipeline, "element-added", G_CALLBACK(on_pipeline_element_added), nullptr);
    g_signal_connect_data(media, "unprepared", G_CALLBACK(on_media_unprepared), new_weak_self(),
                          signal_ref_drop<LiveSession>, GConnectFlags(0));
    {
        std::lock_guard<std::mutex> lock(mutex_);
        StreamFeed feed(media, GST_APP_SRC(src));
        // Even a session being closed gives the pipeline its first frames, so the
        // client's set-up completes instead of waiting; the stream then ends at once.
        feed.start_with(cache_.start_frames(), cache_.has_key_frame());
        if (closed_)
            feed.end();
        else
            feeds_.push_back(std::move(feed));
    }
    gst_object_unref(pipeline);
    gst_object_unref(src);
    gst_object_unref(element);
}

void LiveSession::drop_feed(GstRTSPMedia *media)
{
    StreamFeed gone;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = feeds_.begin(); it != feeds_.end(); ++it) {
            if (it->media() == media) {
                gone = std::move(*it);
                feeds_.erase(it);
                break;
            }
        }
    }
    // `gone` lets go of the pipeline here, outside the session mutex.
}

rtsp_test_session_stats LiveSession::stats()
{
    std::lock_guard<std::mutex> lock(mutex_);
    rtsp_test_session_stats stats{};
    stats.feeds = static_cast<int>(feeds_.size());
    stats.cached_frames = static_cast<int>(cache_.frame_count());
    stats.frames_taken = frames_taken_;
    stats.frames_sent = frames_sent_;
    stats.frames_dropped = frames_dropped_;
    stats.describes_waiting = describes_waiting_;
    return stats;
}
