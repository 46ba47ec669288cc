#pragma once
// One RTSP server: a TCP port, a pair of UDP ports for RTP and RTCP shared by every
// UDP client, and one thread of its own that runs everything the clients do: an epoll
// loop over the sockets, woken by an eventfd for frames and calls from other threads.
// Nothing in the loop ever waits for a client: every socket is non-blocking, what a
// client does not take stays queued (bounded), and a client that lags loses whole
// frames. So no thread and no descriptor is added per client beyond its connection,
// and stopping the loop never depends on a client.
//
// Bounds (ServerLimits): sessions and connections in total, one session per
// connection and stream, what one request may hold, how long a client may be silent.

#include "rtp_frame.h"
#include "rtsp_connection.h"
#include "server_limits.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

class LiveSession;

class RtspServer {
  public:
    // A server listening on `port` on every IPv4 address; null with `reason` when the
    // port cannot be bound or a socket cannot be made.
    static std::shared_ptr<RtspServer> start(int port, std::string *reason);
    ~RtspServer();
    RtspServer(const RtspServer &) = delete;
    RtspServer &operator=(const RtspServer &) = delete;

    // Disconnects every client, closes the ports and ends the thread. Safe to call
    // again.
    void stop();

    // Clients find the session's path from now on.
    void add_stream(const std::shared_ptr<LiveSession> &stream);
    // Disconnects the session's clients, answers the DESCRIBEs waiting for it 404
    // and forgets the path; done when it returns.
    void remove_stream(const LiveSession *stream);
    // A frame of `stream` for its clients; never waits.
    void take_frame(const LiveSession *stream, const SharedFrame &frame);

    int connection_count() const { return connections_seen_.load(); }
    int session_count() const { return sessions_seen_.load(); }

  private:
    RtspServer() = default;
    bool open_sockets(int port, std::string *reason);
    void run();
    // Runs `work` on the server thread and waits for it; here when it has stopped.
    void call(const std::function<void()> &work);
    void wake();
    void watch(int fd, uint64_t key, uint32_t events, int op);

    // The loop's parts (server thread only).
    void take_inbox();
    void accept_clients(uint64_t now);
    bool make_room(uint64_t now);
    void read_client(Connection *client, uint64_t now);
    void serve_requests(Connection *client, uint64_t now);
    void write_client(Connection *client);
    void refuse_and_close(Connection *client, int status, const std::string &cseq, uint64_t now);
    void update_interest(Connection *client);
    void close_client(uint64_t id);
    void read_datagrams(int fd, uint64_t now);
    void housekeeping(uint64_t now);
    void deliver(const LiveSession *stream, const SharedFrame &frame);
    void offer(Connection *client, ClientSession *session, const SharedFrame &frame);
    void queue_frame(Connection *client, ClientSession *session, const SharedFrame &frame);
    void flush_datagrams(ClientSession *session);
    void send_report(Connection *client, ClientSession *session, uint64_t now);
    void end_session(Connection *client, size_t index);
    void answer_held(Connection *client, uint64_t now);

    // Requests (rtsp_requests.cpp).
    void handle(Connection *client, const RtspRequest &request, uint64_t now);
    void handle_describe(Connection *client, const RtspRequest &request, uint64_t now);
    void handle_setup(Connection *client, const RtspRequest &request, uint64_t now);
    void handle_play(Connection *client, const RtspRequest &request, uint64_t now);
    void handle_session_request(Connection *client, const RtspRequest &request);
    void answer(Connection *client, const std::string &text);
    std::string describe_answer(Connection *client, const RtspRequest &request,
                                LiveSession *stream);
    std::shared_ptr<LiveSession> find_stream(const std::string &url) const;
    ClientSession *find_session(Connection *client, const RtspRequest &request, size_t *index);
    std::string new_session_id();

    ServerLimits limits_;
    int listen_fd_ = -1;
    int rtp_fd_ = -1;
    int rtcp_fd_ = -1;
    int epoll_fd_ = -1;
    int wake_fd_ = -1;
    int rtp_port_ = 0;
    std::thread thread_;

    // Handed over from other threads.
    std::mutex inbox_mutex_;
    bool running_ = false; // guarded by inbox_mutex_
    bool stopping_ = false;
    std::vector<std::pair<const LiveSession *, SharedFrame>> frames_in_;
    std::vector<std::function<void()>> calls_in_;
    std::condition_variable call_done_;
    uint64_t calls_done_ = 0;
    uint64_t calls_made_ = 0;
    std::mutex stop_mutex_; // one stop at a time

    // The server thread's own.
    std::map<std::string, std::shared_ptr<LiveSession>> streams_;
    std::unordered_map<uint64_t, std::unique_ptr<Connection>> clients_;
    uint64_t next_client_id_ = 16;
    size_t sessions_ = 0;
    uint64_t accept_again_us_ = 0; // accepting paused (out of descriptors) until then
    uint64_t next_housekeeping_us_ = 0;
    bool datagrams_waiting_ = false;
    bool trim_memory_ = false;
    uint64_t session_serial_ = 0;

    std::atomic<int> connections_seen_{0};
    std::atomic<int> sessions_seen_{0};
};
