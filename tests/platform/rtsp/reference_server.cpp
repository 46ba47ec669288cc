/*
 * Runs GStreamer's RTSP server on a private main context, in a thread of its own, serving one
 * shared media at /live/0 whose pipeline starts at an appsrc named feed. When a client first
 * causes the media to be built, the configure handler stores that appsrc in Parts under its mutex.
 * The feeder's callback pushes each access unit into it under the same mutex, and drops units
 * while no media exists. Teardown stops the feeder first, then quits the loop and joins its
 * thread.
 */
#include "reference_server.h"

#include "frame_feeder.h"

#include <gst/app/gstappsrc.h>
#include <gst/rtsp-server/rtsp-server.h>

#include <cstdio>
#include <mutex>
#include <thread>

// Holds everything the loop thread, the configure handler and the feeder share. It is heap-held,
// so the raw pointer handed to the signal and to the lambdas keeps pointing at it after the move
// into ReferenceServer.
struct ReferenceServer::Parts {
    GMainContext *context = nullptr;
    GMainLoop *loop = nullptr;
    GstRTSPServer *server = nullptr;
    std::thread thread;
    std::mutex mutex;
    GstAppSrc *feed = nullptr; // the shared media's, once a client made it
    std::unique_ptr<FrameFeeder> feeder;
};

namespace {

void on_media_configure(GstRTSPMediaFactory *, GstRTSPMedia *media, gpointer data)
{
    auto *parts = static_cast<ReferenceServer::Parts *>(data);
    GstElement *element = gst_rtsp_media_get_element(media);
    GstElement *src = gst_bin_get_by_name(GST_BIN(element), "feed");
    std::lock_guard<std::mutex> lock(parts->mutex);
    // A rebuilt media replaces the stored appsrc, and the reference to the old one is dropped
    // first.
    if (parts->feed != nullptr)
        gst_object_unref(parts->feed);
    parts->feed = GST_APP_SRC(src);
    gst_object_unref(element);
}

} // namespace

std::unique_ptr<ReferenceServer> ReferenceServer::start(const H264Clip &clip)
{
    GError *error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error)) {
        std::fprintf(stderr, "GStreamer does not start: %s\n", error->message);
        return nullptr;
    }
    auto parts = std::make_unique<Parts>();
    parts->context = g_main_context_new();
    parts->loop = g_main_loop_new(parts->context, FALSE);
    parts->server = gst_rtsp_server_new();
    gst_rtsp_server_set_service(parts->server, "554");
    GstRTSPMediaFactory *factory = gst_rtsp_media_factory_new();
    // With do-timestamp the appsrc stamps buffers as they arrive, which is why the feeder's
    // timestamp argument goes unused below.
    gst_rtsp_media_factory_set_launch(
        factory, "( appsrc name=feed is-live=true do-timestamp=true format=time "
                 "caps=video/x-h264,stream-format=byte-stream,alignment=au "
                 "! rtph264pay name=pay0 pt=96 config-interval=-1 )");
    gst_rtsp_media_factory_set_shared(factory, TRUE);
    g_signal_connect(factory, "media-configure", G_CALLBACK(on_media_configure), parts.get());
    GstRTSPMountPoints *mounts = gst_rtsp_server_get_mount_points(parts->server);
    gst_rtsp_mount_points_add_factory(mounts, "/live/0", factory);
    g_object_unref(mounts);
    // Attach gives zero on failure; the loop thread starts only after it has succeeded.
    if (gst_rtsp_server_attach(parts->server, parts->context) == 0) {
        std::fprintf(stderr, "GStreamer's server cannot listen on port 554\n");
        return nullptr;
    }
    Parts *raw = parts.get();
    parts->thread = std::thread([raw] { g_main_loop_run(raw->loop); });
    parts->feeder =
        std::make_unique<FrameFeeder>(clip, [raw](const uint8_t *data, int len, uint64_t) {
            std::lock_guard<std::mutex> lock(raw->mutex);
            if (raw->feed != nullptr)
                gst_app_src_push_buffer(raw->feed, gst_buffer_new_memdup(data, size_t(len)));
        });
    return std::unique_ptr<ReferenceServer>(new ReferenceServer(std::move(parts)));
}

ReferenceServer::ReferenceServer(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

// The measuring program ends right after: the server is stopped, not torn down.
ReferenceServer::~ReferenceServer()
{
    parts_->feeder->stop();
    g_main_loop_quit(parts_->loop);
    parts_->thread.join();
}
