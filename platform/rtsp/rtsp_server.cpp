#include "rtsp_server.h"

#include "live_session.h"
#include "network_order.h"
#include "rtcp_report.h"
#include "rtsp_demo.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Keys of the server's own descriptors in the epoll set; clients' keys are their ids,
// which start above these.
constexpr uint64_t kListenKey = 1;
constexpr uint64_t kWakeKey = 2;
constexpr uint64_t kRtpKey = 3;
constexpr uint64_t kRtcpKey = 4;

constexpr uint64_t kHousekeepingUs = 100000;
// Accepting stops this long when the process is out of descriptors.
constexpr uint64_t kAcceptPauseUs = 100000;
// Datagrams still waiting (a late joiner's cached GOP, or a full socket buffer) go out
// at most this many bytes a client per pass, a pass every few milliseconds, so that a
// whole GOP does not overflow the client's receive buffer at once.
constexpr size_t kDatagramBurst = 128 * 1024;
constexpr int kDatagramPassMs = 5;
// A client that has this much queued lags: it loses frames until it caught up and a
// key frame comes. Several seconds of a live stream, more than a cached GOP at start.
constexpr size_t kMaxQueuedFrames = 150;
constexpr size_t kMaxQueuedBytes = 8u << 20;
// Answers waiting for a client that reads none of them: past this it is closed.
constexpr size_t kMaxQueuedText = 64 * 1024;
// What a connection's input may hold: one request with its body, or one interleaved
// frame (up to 64 KiB).
constexpr size_t kMaxInput = 4 + 65535 + kMaxRequestHead;
// After a refusal the connection's input is read and dropped this long (or this much),
// so that the answer reaches the client before the connection closes.
constexpr uint64_t kLingerUs = 1000000;
constexpr size_t kMaxLingerBytes = 1u << 20;
constexpr uint64_t kReportPeriodUs = 1000000;

// Time since `then`, none when `then` was read after `now`.
uint64_t since(uint64_t now, uint64_t then)
{
    return now > then ? now - then : 0;
}

int clock_ms_until(uint64_t now, uint64_t when)
{
    return when <= now ? 0 : static_cast<int>((when - now + 999) / 1000);
}

std::string address_text(const sockaddr_in &address)
{
    char text[INET_ADDRSTRLEN] = "0.0.0.0";
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof(text));
    return text;
}

bool same_endpoint(const sockaddr_in &a, const sockaddr_in &b)
{
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

int udp_socket_at(int port)
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
        close(fd);
        return -1;
    }
    // Room for a burst of every client's packets of a frame.
    int size = 4 << 20;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
    return fd;
}

int bound_port(int fd)
{
    sockaddr_in address{};
    socklen_t len = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr *>(&address), &len);
    return ntohs(address.sin_port);
}

} // namespace

std::shared_ptr<RtspServer> RtspServer::start(int port, std::string *reason)
{
    if (port < 1 || port > 65535) {
        *reason = "port out of range";
        return nullptr;
    }
    std::shared_ptr<RtspServer> server(new RtspServer());
    server->limits_ = server_limits_now();
    if (!server->open_sockets(port, reason))
        return nullptr;
    server->running_ = true;
    server->thread_ = std::thread(&RtspServer::run, server.get());
    return server;
}

bool RtspServer::open_sockets(int port, std::string *reason)
{
    listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0) {
        *reason = std::strerror(errno);
        return false;
    }
    int on = 1;
    setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(listen_fd_, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 ||
        listen(listen_fd_, SOMAXCONN) != 0) {
        *reason = std::strerror(errno);
        return false;
    }
    // RTP on an even port and RTCP on the next one: ask the system for a free port
    // until it gives an even one whose neighbour is free too.
    for (int attempt = 0; attempt < 64 && rtcp_fd_ < 0; ++attempt) {
        rtp_fd_ = udp_socket_at(0);
        if (rtp_fd_ < 0)
            break;
        rtp_port_ = bound_port(rtp_fd_);
        if (rtp_port_ % 2 == 0 && rtp_port_ < 65535)
            rtcp_fd_ = udp_socket_at(rtp_port_ + 1);
        if (rtcp_fd_ < 0) {
            close(rtp_fd_);
            rtp_fd_ = -1;
        }
    }
    epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
    wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (rtcp_fd_ < 0 || epoll_fd_ < 0 || wake_fd_ < 0) {
        *reason = rtcp_fd_ < 0 ? "no pair of UDP ports for RTP and RTCP" : std::strerror(errno);
        return false;
    }
    watch(listen_fd_, kListenKey, EPOLLIN, EPOLL_CTL_ADD);
    watch(wake_fd_, kWakeKey, EPOLLIN, EPOLL_CTL_ADD);
    watch(rtp_fd_, kRtpKey, EPOLLIN, EPOLL_CTL_ADD);
    watch(rtcp_fd_, kRtcpKey, EPOLLIN, EPOLL_CTL_ADD);
    return true;
}

RtspServer::~RtspServer()
{
    stop();
    for (int fd : {listen_fd_, rtp_fd_, rtcp_fd_, epoll_fd_, wake_fd_}) {
        if (fd >= 0)
            close(fd);
    }
}

void RtspServer::watch(int fd, uint64_t key, uint32_t events, int op)
{
    epoll_event event{};
    event.events = events;
    event.data.u64 = key;
    epoll_ctl(epoll_fd_, op, fd, &event);
}

void RtspServer::wake()
{
    uint64_t one = 1;
    // A full counter means a wake-up is pending anyway.
    (void)!write(wake_fd_, &one, sizeof(one));
}

void RtspServer::stop()
{
    std::lock_guard<std::mutex> stop_lock(stop_mutex_);
    {
        std::lock_guard<std::mutex> lock(inbox_mutex_);
        if (!running_ || stopping_)
            return;
        stopping_ = true;
    }
    wake();
    thread_.join();
    // The port is free for a new server now.
    close(listen_fd_);
    listen_fd_ = -1;
}

void RtspServer::call(const std::function<void()> &work)
{
    std::unique_lock<std::mutex> lock(inbox_mutex_);
    if (!running_) {
        work();
        return;
    }
    calls_in_.push_back(work);
    uint64_t ticket = ++calls_made_;
    wake();
    call_done_.wait(lock, [&] { return calls_done_ >= ticket; });
}

void RtspServer::take_frame(const LiveSession *stream, const SharedFrame &frame)
{
    std::lock_guard<std::mutex> lock(inbox_mutex_);
    if (!running_ || stopping_)
        return;
    bool was_empty = frames_in_.empty() && calls_in_.empty();
    frames_in_.emplace_back(stream, frame);
    if (was_empty)
        wake();
}

void RtspServer::add_stream(const std::shared_ptr<LiveSession> &stream)
{
    call([&] { streams_[stream->path()] = stream; });
}

void RtspServer::remove_stream(const LiveSession *stream)
{
    call([&] {
        auto it = streams_.find(stream->path());
        if (it != streams_.end() && it->second.get() == stream)
            streams_.erase(it);
        uint64_t now = rtsp_get_reltime();
        std::vector<uint64_t> gone;
        for (auto &entry : clients_) {
            Connection *client = entry.second.get();
            if (client->held != nullptr && client->held->stream.get() == stream)
                answer_held(client, now);
            for (const auto &session : client->sessions) {
                if (session->stream.get() == stream)
                    client->broken = true;
            }
            if (client->broken)
                gone.push_back(entry.first);
        }
        for (uint64_t id : gone)
            close_client(id);
    });
}

void RtspServer::take_inbox()
{
    std::vector<std::pair<const LiveSession *, SharedFrame>> frames;
    std::vector<std::function<void()>> calls;
    {
        std::lock_guard<std::mutex> lock(inbox_mutex_);
        frames.swap(frames_in_);
        calls.swap(calls_in_);
    }
    for (const auto &frame : frames)
        deliver(frame.first, frame.second);
    for (const std::function<void()> &work : calls)
        work();
    if (!calls.empty()) {
        std::lock_guard<std::mutex> lock(inbox_mutex_);
        calls_done_ += calls.size();
        call_done_.notify_all();
    }
}

void RtspServer::run()
{
    pthread_setname_np(pthread_self(), "rtsp-server");
    epoll_event events[64];
    next_housekeeping_us_ = rtsp_get_reltime() + kHousekeepingUs;
    for (;;) {
        uint64_t now = rtsp_get_reltime();
        int timeout =
            datagrams_waiting_ ? kDatagramPassMs : clock_ms_until(now, next_housekeeping_us_);
        int count = epoll_wait(epoll_fd_, events, 64, timeout);
        now = rtsp_get_reltime();
        for (int i = 0; i < count; ++i) {
            uint64_t key = events[i].data.u64;
            if (key == kListenKey) {
                accept_clients(now);
            } else if (key == kWakeKey) {
                uint64_t value = 0;
                (void)!read(wake_fd_, &value, sizeof(value));
            } else if (key == kRtpKey || key == kRtcpKey) {
                read_datagrams(key == kRtpKey ? rtp_fd_ : rtcp_fd_, now);
            } else {
                auto found = clients_.find(key);
                if (found == clients_.end())
                    continue;
                Connection *client = found->second.get();
                if ((events[i].events & EPOLLOUT) != 0)
                    write_client(client);
                if ((events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) != 0 && !client->broken)
                    read_client(client, now);
                if (client->broken)
                    close_client(key);
            }
        }
        take_inbox();
        {
            std::lock_guard<std::mutex> lock(inbox_mutex_);
            if (stopping_)
                break;
        }
        if (datagrams_waiting_) {
            datagrams_waiting_ = false;
            for (auto &entry : clients_) {
                for (const auto &session : entry.second->sessions) {
                    if (!session->datagrams.empty())
                        flush_datagrams(session.get());
                }
            }
        }
        if (now >= next_housekeeping_us_) {
            housekeeping(now);
            next_housekeeping_us_ = now + kHousekeepingUs;
        }
    }
    while (!clients_.empty())
        close_client(clients_.begin()->first);
    // Calls that came while the loop ended run on their callers' threads from now on;
    // the ones already queued run here.
    std::vector<std::function<void()>> calls;
    {
        std::lock_guard<std::mutex> lock(inbox_mutex_);
        running_ = false;
        calls.swap(calls_in_);
        frames_in_.clear();
    }
    for (const std::function<void()> &work : calls)
        work();
    std::lock_guard<std::mutex> lock(inbox_mutex_);
    calls_done_ += calls.size();
    call_done_.notify_all();
}

void RtspServer::accept_clients(uint64_t now)
{
    if (accept_again_us_ != 0)
        return;
    for (int i = 0; i < 64; ++i) {
        sockaddr_in peer{};
        socklen_t len = sizeof(peer);
        int fd = accept4(listen_fd_, reinterpret_cast<sockaddr *>(&peer), &len,
                         SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Out of descriptors or memory: the waiting clients stay in the backlog
                // and the loop stops looking at the port for a moment, instead of
                // spinning on it.
                accept_again_us_ = now + kAcceptPauseUs;
                watch(listen_fd_, kListenKey, 0, EPOLL_CTL_MOD);
            }
            return;
        }
        if (clients_.size() >= limits_.max_connections && !make_room(now)) {
            static const std::string busy = rtsp_answer(503, "", {"Connection: close"});
            (void)!send(fd, busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            close(fd);
            continue;
        }
        auto client = std::make_unique<Connection>();
        client->id = next_client_id_++;
        client->fd = fd;
        client->peer = peer;
        sockaddr_in local{};
        socklen_t local_len = sizeof(local);
        getsockname(fd, reinterpret_cast<sockaddr *>(&local), &local_len);
        client->local_address = address_text(local);
        client->opened_us = now;
        client->heard_us = now;
        client->events = EPOLLIN;
        watch(fd, client->id, client->events, EPOLL_CTL_ADD);
        clients_[client->id] = std::move(client);
        connections_seen_.store(static_cast<int>(clients_.size()));
    }
}

// At the connection cap a newcomer takes the place of the oldest connection that
// never sent a whole request, else of the one silent longest among those without a
// session: a flood of idle connections cannot lock out a client that plays.
bool RtspServer::make_room(uint64_t)
{
    Connection *victim = nullptr;
    for (auto &entry : clients_) {
        Connection *client = entry.second.get();
        if (!client->sessions.empty() || client->held != nullptr)
            continue;
        if (victim == nullptr || (!client->requested && victim->requested) ||
            (client->requested == victim->requested && client->heard_us < victim->heard_us))
            victim = client;
    }
    if (victim == nullptr)
        return false;
    close_client(victim->id);
    return true;
}

void RtspServer::read_client(Connection *client, uint64_t now)
{
    char chunk[16384];
    for (;;) {
        size_t room = client->linger_until_us != 0
                          ? sizeof(chunk)
                          : std::min(sizeof(chunk), kMaxInput - client->input.size());
        if (room == 0)
            break;
        ssize_t got = recv(client->fd, chunk, room, 0);
        if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
            client->broken = true;
            return;
        }
        if (got < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (client->linger_until_us != 0) {
            // Refused: read and dropped until it closes, or until it sent enough.
            client->linger_bytes += static_cast<size_t>(got);
            if (client->linger_bytes > kMaxLingerBytes) {
                client->broken = true;
                return;
            }
            continue;
        }
        client->input.append(chunk, static_cast<size_t>(got));
        client->heard_us = now;
        for (const auto &session : client->sessions)
            session->heard_us = now;
    }
    serve_requests(client, now);
}

void RtspServer::serve_requests(Connection *client, uint64_t now)
{
    while (client->held == nullptr && client->linger_until_us == 0 && !client->broken) {
        RtspRequest request;
        switch (rtsp_take(&client->input, &request)) {
        case Taken::kNothing:
            return;
        case Taken::kInterleaved:
            continue;
        case Taken::kHeadTooLarge:
        case Taken::kMalformed:
            refuse_and_close(client, 400, rtsp_partial_cseq(client->input), now);
            return;
        case Taken::kBodyTooLarge:
            refuse_and_close(client, 413, request.cseq, now);
            return;
        case Taken::kRequest:
            client->requested = true;
            handle(client, request, now);
            break;
        }
    }
}

// The answer goes out at once, then the connection only drains what the client still
// sends, for a moment, so the answer is not lost to a reset; then it closes.
void RtspServer::refuse_and_close(Connection *client, int status, const std::string &cseq,
                                  uint64_t now)
{
    client->output.clear();
    client->output.push_bytes(rtsp_answer(status, cseq, {"Connection: close"}));
    write_client(client);
    shutdown(client->fd, SHUT_WR);
    client->input.clear();
    client->input.shrink_to_fit();
    client->linger_until_us = now + kLingerUs;
    while (!client->sessions.empty())
        end_session(client, client->sessions.size() - 1);
    update_interest(client);
}

void RtspServer::update_interest(Connection *client)
{
    uint32_t events = client->held != nullptr ? 0u : uint32_t(EPOLLIN);
    if (client->wants_output && client->linger_until_us == 0)
        events |= EPOLLOUT;
    if (events != client->events) {
        watch(client->fd, client->id, events, EPOLL_CTL_MOD);
        client->events = events;
    }
}

void RtspServer::write_client(Connection *client)
{
    if (client->broken)
        return;
    Drained drained = client->output.write_stream(client->fd);
    if (drained == Drained::kFailed) {
        client->broken = true;
        return;
    }
    if (client->output.text_bytes() > kMaxQueuedText) {
        client->broken = true; // sends requests and reads no answers
        return;
    }
    client->wants_output = drained == Drained::kBlocked;
    update_interest(client);
}

void RtspServer::close_client(uint64_t id)
{
    auto found = clients_.find(id);
    if (found == clients_.end())
        return;
    Connection *client = found->second.get();
    while (!client->sessions.empty())
        end_session(client, client->sessions.size() - 1);
    if (client->held != nullptr)
        client->held->stream->count_waiting_describe(-1);
    close(client->fd);
    clients_.erase(found);
    trim_memory_ = true;
    connections_seen_.store(static_cast<int>(clients_.size()));
}

void RtspServer::end_session(Connection *client, size_t index)
{
    ClientSession *session = client->sessions[index].get();
    if (session->playing)
        session->stream->count_feed(-1);
    client->sessions.erase(client->sessions.begin() + static_cast<long>(index));
    --sessions_;
    sessions_seen_.store(static_cast<int>(sessions_));
}

void RtspServer::read_datagrams(int fd, uint64_t now)
{
    char packet[2048];
    for (int i = 0; i < 256; ++i) {
        sockaddr_in from{};
        socklen_t len = sizeof(from);
        ssize_t got = recvfrom(fd, packet, sizeof(packet), MSG_DONTWAIT,
                               reinterpret_cast<sockaddr *>(&from), &len);
        if (got < 0)
            return;
        // Receiver reports keep a UDP client's session alive; anything else that comes
        // (a player opening its way through a firewall) is dropped.
        for (auto &entry : clients_) {
            for (const auto &session : entry.second->sessions) {
                if (!session->interleaved &&
                    (same_endpoint(session->rtcp_to, from) || same_endpoint(session->rtp_to, from)))
                    session->heard_us = now;
            }
        }
    }
}

void RtspServer::deliver(const LiveSession *stream, const SharedFrame &frame)
{
    std::vector<uint64_t> broken;
    for (auto &entry : clients_) {
        Connection *client = entry.second.get();
        for (const auto &session : client->sessions) {
            if (session->stream.get() == stream && session->playing)
                offer(client, session.get(), frame);
        }
        if (frame->key && client->held != nullptr && client->held->stream.get() == stream)
            answer_held(client, rtsp_get_reltime());
        if (client->broken)
            broken.push_back(entry.first);
    }
    for (uint64_t id : broken)
        close_client(id);
}

void RtspServer::offer(Connection *client, ClientSession *session, const SharedFrame &frame)
{
    if (frame->serial < session->next_serial)
        return; // it came from the cache already
    OutputQueue &queue = session->interleaved ? client->output : session->datagrams;
    bool lagging = queue.frames() > kMaxQueuedFrames || queue.frame_bytes() > kMaxQueuedBytes;
    if (lagging || (session->waiting_for_key && !frame->key)) {
        session->waiting_for_key = true;
        session->seq_shift = static_cast<uint16_t>(session->seq_shift + frame->packet_count());
        session->stream->count_delivery(false);
        return;
    }
    session->waiting_for_key = false;
    queue_frame(client, session, frame);
    if (session->interleaved)
        write_client(client);
    else
        flush_datagrams(session);
}

void RtspServer::queue_frame(Connection *client, ClientSession *session, const SharedFrame &frame)
{
    OutputQueue &queue = session->interleaved ? client->output : session->datagrams;
    queue.push_frame(frame, session->channel, session->seq_shift);
    session->packets_sent += static_cast<uint32_t>(frame->packet_count());
    session->octets_sent += static_cast<uint32_t>(frame->bytes.size());
    session->stream->count_delivery(true);
}

void RtspServer::flush_datagrams(ClientSession *session)
{
    if (session->datagrams.send_datagrams(rtp_fd_, session->rtp_to, kDatagramBurst) !=
        Drained::kEmpty)
        datagrams_waiting_ = true;
}

void RtspServer::send_report(Connection *client, ClientSession *session, uint64_t now)
{
    uint64_t ntp = 0;
    uint32_t rtp_time = 0;
    session->stream->now(&ntp, &rtp_time);
    std::string report = rtcp_sender_report(session->stream->ssrc(), ntp, rtp_time,
                                            session->packets_sent, session->octets_sent);
    session->next_report_us = now + kReportPeriodUs;
    if (!session->interleaved) {
        sendto(rtcp_fd_, report.data(), report.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
               reinterpret_cast<const sockaddr *>(&session->rtcp_to), sizeof(session->rtcp_to));
        return;
    }
    // Interleaved: only between frames, never into a client's lagging queue.
    if (client->output.frames() > 1)
        return;
    std::string framed = {'$', static_cast<char>(session->channel + 1)};
    append_be16(&framed, static_cast<uint16_t>(report.size()));
    client->output.push_bytes(framed + report);
    write_client(client);
}

void RtspServer::answer_held(Connection *client, uint64_t now)
{
    HeldDescribe &held = *client->held;
    auto found = streams_.find(held.stream->path());
    bool gone = found == streams_.end() || found->second != held.stream;
    std::string text;
    if (gone)
        text = rtsp_answer(404, held.request.cseq);
    else if (held.stream->describable())
        text = describe_answer(client, held.request, held.stream.get());
    else if (now >= held.give_up_us)
        text = rtsp_answer(503, held.request.cseq);
    else
        return;
    held.stream->count_waiting_describe(-1);
    client->held.reset();
    answer(client, text);
    update_interest(client);
    // Requests that came behind it.
    serve_requests(client, now);
}

void RtspServer::housekeeping(uint64_t now)
{
    if (accept_again_us_ != 0 && now >= accept_again_us_) {
        accept_again_us_ = 0;
        watch(listen_fd_, kListenKey, EPOLLIN, EPOLL_CTL_MOD);
        accept_clients(now);
    }
    std::vector<uint64_t> gone;
    for (auto &entry : clients_) {
        Connection *client = entry.second.get();
        if (client->held != nullptr)
            answer_held(client, now);
        bool silent_too_long =
            (client->linger_until_us != 0 && now >= client->linger_until_us) ||
            (!client->requested && since(now, client->opened_us) > limits_.first_request_us) ||
            (client->sessions.empty() && client->held == nullptr &&
             since(now, client->heard_us) > limits_.idle_us);
        for (size_t i = client->sessions.size(); i-- > 0;) {
            ClientSession *session = client->sessions[i].get();
            if (since(now, session->heard_us) > limits_.session_us) {
                end_session(client, i);
                // The client went away without a word: its connection goes too.
                silent_too_long = true;
            } else if (session->playing && now >= session->next_report_us) {
                send_report(client, session, now);
            }
        }
        if (silent_too_long || client->broken)
            gone.push_back(entry.first);
    }
    for (uint64_t id : gone)
        close_client(id);
    if (trim_memory_) {
        // Hand back what the clients that left held (their queues, their requests),
        // rather than keep it in the heap for the next flood.
        trim_memory_ = false;
        malloc_trim(0);
    }
}
