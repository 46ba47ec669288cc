#include "rtsp_server.h"

#include "rtsp_demo.h"

#include <condition_variable>
#include <pthread.h>

namespace {

constexpr uint64_t kExpiryPeriodUs = 1000000;

// The server whose loop runs on this thread, if any.
thread_local RtspServer *t_loop_owner = nullptr;

bool gst_ready(std::string *reason)
{
    static GError *init_error = nullptr;
    static const bool ready = gst_init_check(nullptr, nullptr, &init_error);
    if (!ready && reason != nullptr)
        *reason = init_error != nullptr ? init_error->message : "GStreamer does not start";
    return ready;
}

// A call handed to the server thread, on the caller's stack while it waits. Both sides
// reach it only under the server's loop_call_mutex_: GLib hands the pointer over with
// locks that ThreadSanitizer cannot see (futexes), and this mutex, made before the
// server thread started, orders the hand-over in a way it sees.
struct LoopCall {
    const std::function<void()> *work;
    bool done = false;
};

} // namespace

gboolean RtspServer::run_loop_call(gpointer data)
{
    RtspServer *server = t_loop_owner;
    std::lock_guard<std::mutex> lock(server->loop_call_mutex_);
    auto *call = static_cast<LoopCall *>(data);
    (*call->work)();
    call->done = true;
    server->loop_call_done_.notify_all();
    return G_SOURCE_REMOVE;
}

namespace {

gboolean expire_sessions(gpointer pool)
{
    gst_rtsp_session_pool_cleanup(GST_RTSP_SESSION_POOL(pool));
    return G_SOURCE_REMOVE;
}

GstRTSPFilterResult remove_session(GstRTSPSessionPool *, GstRTSPSession *, gpointer)
{
    return GST_RTSP_FILTER_REMOVE;
}

GstRTSPFilterResult close_client(GstRTSPServer *, GstRTSPClient *, gpointer)
{
    return GST_RTSP_FILTER_REMOVE;
}

// Whether the RTSP session plays the media at the path given in `data` exactly.
bool session_plays(GstRTSPSession *session, const std::string &path)
{
    gint matched = 0;
    GstRTSPSessionMedia *media = gst_rtsp_session_get_media(session, path.c_str(), &matched);
    return media != nullptr && matched == static_cast<gint>(path.size());
}

GstRTSPFilterResult remove_session_on_path(GstRTSPSessionPool *, GstRTSPSession *session,
                                           gpointer path)
{
    return session_plays(session, *static_cast<const std::string *>(path)) ? GST_RTSP_FILTER_REMOVE
                                                                           : GST_RTSP_FILTER_KEEP;
}

GstRTSPFilterResult pick_session_on_path(GstRTSPClient *, GstRTSPSession *session, gpointer path)
{
    return session_plays(session, *static_cast<const std::string *>(path)) ? GST_RTSP_FILTER_REF
                                                                           : GST_RTSP_FILTER_KEEP;
}

GstRTSPFilterResult close_client_on_path(GstRTSPServer *, GstRTSPClient *client, gpointer path)
{
    GList *sessions = gst_rtsp_client_session_filter(client, pick_session_on_path, path);
    bool plays = sessions != nullptr;
    g_list_free_full(sessions, g_object_unref);
    return plays ? GST_RTSP_FILTER_REMOVE : GST_RTSP_FILTER_KEEP;
}

GstRTSPFilterResult count_client(GstRTSPServer *, GstRTSPClient *, gpointer count)
{
    ++*static_cast<int *>(count);
    return GST_RTSP_FILTER_KEEP;
}

} // namespace

std::shared_ptr<RtspServer> RtspServer::start(int port, std::string *reason)
{
    if (port < 1 || port > 65535) {
        *reason = "port out of range";
        return nullptr;
    }
    if (!gst_ready(reason))
        return nullptr;
    std::shared_ptr<RtspServer> server(new RtspServer());
    if (!server->listen(port, reason))
        return nullptr;
    server->running_ = true;
    server->thread_ = std::thread(&RtspServer::run_loop, server.get());
    return server;
}

bool RtspServer::listen(int port, std::string *reason)
{
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    server_ = gst_rtsp_server_new();
    gst_rtsp_server_set_address(server_, "0.0.0.0");
    gst_rtsp_server_set_service(server_, std::to_string(port).c_str());
    mounts_ = gst_rtsp_server_get_mount_points(server_);
    pool_ = gst_rtsp_server_get_session_pool(server_);
    g_signal_connect(server_, "client-connected", G_CALLBACK(on_client_connected), this);

    GError *error = nullptr;
    listener_ = gst_rtsp_server_create_source(server_, nullptr, &error);
    if (listener_ == nullptr) {
        *reason = error != nullptr ? error->message : "cannot listen";
        g_clear_error(&error);
        return false;
    }
    g_source_attach(listener_, context_);
    return true;
}

// On the server thread, which ends before the server goes.
void RtspServer::on_client_connected(GstRTSPServer *, GstRTSPClient *client, gpointer self)
{
    static_cast<RtspServer *>(self)->gate_->watch(client);
}

void RtspServer::run_loop()
{
    pthread_setname_np(pthread_self(), "rtsp-server");
    t_loop_owner = this;
    g_main_context_push_thread_default(context_);
    g_main_loop_run(loop_);
    g_main_context_pop_thread_default(context_);
    t_loop_owner = nullptr;
}

RtspServer::~RtspServer()
{
    stop();
    if (listener_ != nullptr)
        g_source_unref(listener_);
    if (pool_ != nullptr)
        g_object_unref(pool_);
    if (mounts_ != nullptr)
        g_object_unref(mounts_);
    if (server_ != nullptr)
        g_object_unref(server_);
    if (loop_ != nullptr)
        g_main_loop_unref(loop_);
    if (context_ != nullptr)
        g_main_context_unref(context_);
}

void RtspServer::stop()
{
    std::lock_guard<std::mutex> lock(call_mutex_);
    if (!running_)
        return;
    run_locked([this] { drop_clients_and_sessions(); });
    running_ = false;
    g_main_loop_quit(loop_);
    thread_.join();
    // Dispatch what the last pass left ready (closed clients' watches), now that this
    // thread owns the context.
    g_main_context_acquire(context_);
    while (g_main_context_iteration(context_, FALSE)) {
    }
    g_main_context_release(context_);
}

void RtspServer::drop_clients_and_sessions()
{
    gst_rtsp_server_client_filter(server_, close_client, nullptr);
    gst_rtsp_session_pool_filter(pool_, remove_session, nullptr);
    g_source_destroy(listener_);
}

void RtspServer::drop_path(const std::string &path)
{
    call_on_loop([this, &path] {
        auto *data = const_cast<std::string *>(&path);
        gst_rtsp_server_client_filter(server_, close_client_on_path, data);
        gst_rtsp_session_pool_filter(pool_, remove_session_on_path, data);
    });
}

void RtspServer::call_on_loop(const std::function<void()> &work)
{
    if (t_loop_owner == this) {
        work();
        return;
    }
    std::lock_guard<std::mutex> lock(call_mutex_);
    run_locked(work);
}

void RtspServer::run_locked(const std::function<void()> &work)
{
    if (!running_) {
        work();
        return;
    }
    std::unique_lock<std::mutex> lock(loop_call_mutex_);
    LoopCall call{&work};
    GSource *source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, run_loop_call, &call, nullptr);
    g_source_attach(source, context_);
    g_source_unref(source);
    loop_call_done_.wait(lock, [&call] { return call.done; });
}

void RtspServer::request_expiry()
{
    uint64_t now = rtsp_get_reltime();
    uint64_t due = next_expiry_us_.load();
    if (now < due || !next_expiry_us_.compare_exchange_strong(due, now + kExpiryPeriodUs))
        return;
    GSource *source = g_idle_source_new();
    g_source_set_callback(source, expire_sessions, g_object_ref(pool_), g_object_unref);
    g_source_attach(source, context_);
    g_source_unref(source);
}

int RtspServer::client_count() const
{
    int count = 0;
    GList *kept = gst_rtsp_server_client_filter(server_, count_client, &count);
    g_list_free_full(kept, g_object_unref);
    return count;
}
