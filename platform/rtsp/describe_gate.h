#pragma once
// Holds a client's DESCRIBE of a session that has no picture yet until it has one, a
// few seconds at most, so that a player asking just before the camera's first key
// frame gets the stream instead of an error. Runs on GStreamer's client thread, so
// other clients' requests wait meanwhile; only a session without a picture holds it.
// Thread-safe.

#include <gst/rtsp-server/rtsp-server.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class LiveSession;

class DescribeGate : public std::enable_shared_from_this<DescribeGate> {
  public:
    // Past this a DESCRIBE of a session still without a picture is answered 503
    // Service Unavailable: the session exists, the stream has not begun.
    static constexpr std::chrono::seconds kWait{5};

    void add(const std::string &path, const std::shared_ptr<LiveSession> &session);
    // Forgets the path if `session` is the one there.
    void remove(const std::string &path, const LiveSession *session);
    // The client's DESCRIBE requests pass the gate before GStreamer answers them.
    void watch(GstRTSPClient *client);

  private:
    GstRTSPStatusCode answer(const GstRTSPUrl *uri);
    static GstRTSPStatusCode on_pre_describe(GstRTSPClient *client, GstRTSPContext *ctx,
                                             gpointer ref);

    std::mutex mutex_;
    std::map<std::string, std::weak_ptr<LiveSession>> sessions_;
};
