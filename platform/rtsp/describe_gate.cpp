/*
 * Maps each path to a weak reference to its session, so the gate never keeps a session alive. Each
 * watched client's pre-describe signal reaches the static callback through a weak reference to the
 * gate, which looks up the path's session and waits for it to become describable.
 */
#include "describe_gate.h"

#include "live_session.h"
#include "signal_ref.h"

void DescribeGate::add(const std::string &path, const std::shared_ptr<LiveSession> &session)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A second add at the same path replaces the earlier entry.
    sessions_[path] = session;
}

void DescribeGate::remove(const std::string &path, const LiveSession *session)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = sessions_.find(path);
    if (found == sessions_.end())
        return;
    // An expired entry is dropped whoever asks, a live one only by its own session, so removing an
    // old session cannot erase a newer one added at the same path.
    std::shared_ptr<LiveSession> there = found->second.lock();
    if (there == nullptr || there.get() == session)
        sessions_.erase(found);
}

void DescribeGate::watch(GstRTSPClient *client)
{
    g_signal_connect_data(client, "pre-describe-request", G_CALLBACK(on_pre_describe),
                          signal_ref_new(weak_from_this()), signal_ref_drop<DescribeGate>,
                          GConnectFlags(0));
}

GstRTSPStatusCode DescribeGate::on_pre_describe(GstRTSPClient *, GstRTSPContext *ctx, gpointer ref)
{
    // A gate already destroyed lets every DESCRIBE through unchanged.
    std::shared_ptr<DescribeGate> gate = signal_ref_lock<DescribeGate>(ref);
    return gate != nullptr ? gate->answer(ctx->uri) : GST_RTSP_STS_OK;
}

// OK lets GStreamer answer from its mount points: the stream, or 404 for a path
// without a session or with a session deleted meanwhile.
GstRTSPStatusCode DescribeGate::answer(const GstRTSPUrl *uri)
{
    if (uri == nullptr || uri->abspath == nullptr)
        return GST_RTSP_STS_OK;
    std::shared_ptr<LiveSession> session;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = sessions_.find(uri->abspath);
        if (found != sessions_.end())
            session = found->second.lock();
    }
    // The lock was released before waiting, so add and remove from other threads are not held up
    // for the wait.
    if (session == nullptr || session->wait_until_describable(kWait))
        return GST_RTSP_STS_OK;
    return GST_RTSP_STS_SERVICE_UNAVAILABLE;
}
