#pragma once
// One RTSP server: GStreamer's server listening on a TCP port, run by a thread of its
// own (a GLib main loop on a private context) that accepts clients and hands each to
// GStreamer's client thread, which answers its requests; clients are closed from the
// server thread (call_on_loop). GStreamer then frees each client on its own client
// thread; with clients served on this thread instead, a client closed by a streaming
// thread could be freed while this thread ran one of its timers (a crash inside
// GStreamer 1.22 seen in the sixteen-client test).

#include "describe_gate.h"

#include <gst/rtsp-server/rtsp-server.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class RtspServer {
  public:
    // A server listening on `port` on every IPv4 address; null with `reason` when the
    // port cannot be bound or GStreamer cannot start.
    static std::shared_ptr<RtspServer> start(int port, std::string *reason);
    ~RtspServer();
    RtspServer(const RtspServer &) = delete;
    RtspServer &operator=(const RtspServer &) = delete;

    // Drops every RTSP session, disconnects every client, closes the port and stops
    // the thread. Safe to call again.
    void stop();

    // Runs `work` on the server thread and waits for it; runs it here when called on
    // that thread or after stop().
    void call_on_loop(const std::function<void()> &work);

    // Disconnects the clients that play `path` and drops their RTSP sessions, on the
    // server thread.
    void drop_path(const std::string &path);

    // Has the server thread expire timed-out RTSP sessions, at most once a second;
    // never waits.
    void request_expiry();

    GstRTSPMountPoints *mounts() const { return mounts_; }
    DescribeGate &describe_gate() { return *gate_; }
    int client_count() const;

  private:
    RtspServer() = default;
    bool listen(int port, std::string *reason);
    void run_loop();
    void run_locked(const std::function<void()> &work); // call_mutex_ held
    static gboolean run_loop_call(gpointer call);
    void drop_clients_and_sessions();
    static void on_client_connected(GstRTSPServer *server, GstRTSPClient *client, gpointer self);

    GMainContext *context_ = nullptr;
    GMainLoop *loop_ = nullptr;
    GstRTSPServer *server_ = nullptr;
    GstRTSPMountPoints *mounts_ = nullptr;
    GstRTSPSessionPool *pool_ = nullptr;
    GSource *listener_ = nullptr;
    // Shared with the clients' DESCRIBE handlers, which may outlive the server by a wait.
    const std::shared_ptr<DescribeGate> gate_ = std::make_shared<DescribeGate>();
    std::thread thread_;
    // Serialises calls onto the loop with stop(), so no call waits on a loop that quit.
    std::mutex call_mutex_;
    bool running_ = false; // guarded by call_mutex_
    // Guards the call being run on the server thread (see run_loop_call).
    std::mutex loop_call_mutex_;
    std::condition_variable loop_call_done_;
    std::atomic<uint64_t> next_expiry_us_{0};
};
