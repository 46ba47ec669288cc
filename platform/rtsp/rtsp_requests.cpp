// The server's answers to its clients' requests, on the server thread.

#include "live_session.h"
#include "rtsp_server.h"
#include "stream_description.h"

#include <cinttypes>
#include <cstdio>
#include <random>

namespace {

// Sent in OPTIONS answers and, as Allow, in 405 answers.
constexpr const char *kPublic =
    "OPTIONS, DESCRIBE, SETUP, PLAY, PAUSE, TEARDOWN, GET_PARAMETER, SET_PARAMETER";
// A DESCRIBE of a session without a picture waits this long for its first key frame.
constexpr uint64_t kDescribeWaitUs = 5000000;

std::string without_trailing_slash(std::string text)
{
    while (!text.empty() && text.back() == '/')
        text.pop_back();
    return text;
}

bool ends_with(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The URL of the stream's one track, from a URL of the stream or of the track.
std::string track_url(const std::string &url)
{
    std::string base = without_trailing_slash(url);
    std::string track = std::string("/") + kTrackControl;
    return ends_with(base, track) ? base : base + track;
}

std::string hex32(uint32_t value)
{
    char text[9];
    // Eight upper-case hex digits, zero-padded, plus the terminator fill the nine bytes.
    std::snprintf(text, sizeof(text), "%08" PRIX32, value);
    return text;
}

} // namespace

void RtspServer::answer(Connection *client, const std::string &text)
{
    // The answer queues behind whatever output the connection already has, interleaved frames
    // included, and a write is tried at once.
    client->output.push_bytes(text);
    write_client(client);
}

std::shared_ptr<LiveSession> RtspServer::find_stream(const std::string &url) const
{
    // Trailing slashes go first, so "/live/0/" and "/live/0" and the track URL under them all find
    // the same stream.
    std::string path = without_trailing_slash(rtsp_url_path(url));
    std::string track = std::string("/") + kTrackControl;
    if (ends_with(path, track))
        path.erase(path.size() - track.size());
    auto found = streams_.find(path);
    return found == streams_.end() ? nullptr : found->second;
}

ClientSession *RtspServer::find_session(Connection *client, const RtspRequest &request,
                                        size_t *index)
{
    std::string id = rtsp_session_id(request.header("Session"));
    for (size_t i = 0; i < client->sessions.size(); ++i) {
        // Only this connection's sessions are searched, and an absent or empty id matches none of
        // them.
        if (!id.empty() && client->sessions[i]->id == id) {
            *index = i;
            return client->sessions[i].get();
        }
    }
    return nullptr;
}

std::string RtspServer::new_session_id()
{
    // One generator a thread, seeded once from the system.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    char text[17];
    // Sixteen hex digits, seventeen bytes with the terminator.
    std::snprintf(text, sizeof(text), "%016" PRIX64, static_cast<uint64_t>(random()));
    return text;
}

void RtspServer::handle(Connection *client, const RtspRequest &request, uint64_t now)
{
    const std::string &method = request.method;
    // The version is checked before CSeq, so a wrong version without CSeq still gets 505, with no
    // CSeq line.
    if (request.version != "RTSP/1.0") {
        answer(client, rtsp_answer(505, request.cseq));
    } else if (request.cseq.empty()) {
        // Without a CSeq the answer cannot name the request.
        answer(client, rtsp_answer(400, ""));
    } else if (method == "OPTIONS") {
        answer(client, rtsp_answer(200, request.cseq, {std::string("Public: ") + kPublic}));
    } else if (method == "DESCRIBE") {
        handle_describe(client, request, now);
    } else if (method == "SETUP") {
        handle_setup(client, request, now);
    } else if (method == "PLAY") {
        handle_play(client, request, now);
    } else if (method == "PAUSE" || method == "TEARDOWN" || method == "GET_PARAMETER" ||
               method == "SET_PARAMETER") {
        handle_session_request(client, request);
    } else if (method == "ANNOUNCE" || method == "RECORD" || method == "REDIRECT") {
        // The server only plays: nothing can be recorded to it.
        answer(client, rtsp_answer(405, request.cseq, {std::string("Allow: ") + kPublic}));
    } else {
        answer(client, rtsp_answer(501, request.cseq));
    }
}

std::string RtspServer::describe_answer(Connection *client, const RtspRequest &request,
                                        LiveSession *stream)
{
    // The SDP names the address this client reached the server on.
    std::string sdp =
        stream_description(stream->parameter_sets(), client->local_address, stream->ssrc());
    return rtsp_answer(200, request.cseq,
                       {"Content-Type: application/sdp",
                        "Content-Base: " + without_trailing_slash(request.url) + "/"},
                       sdp);
}

void RtspServer::handle_describe(Connection *client, const RtspRequest &request, uint64_t now)
{
    std::shared_ptr<LiveSession> stream = find_stream(request.url);
    if (stream == nullptr) {
        answer(client, rtsp_answer(404, request.cseq));
        return;
    }
    if (stream->describable()) {
        answer(client, describe_answer(client, request, stream.get()));
        return;
    }
    // No picture yet: the answer waits for the first key frame, and this client's
    // next requests wait behind it; other clients are served meanwhile.
    client->held = std::make_unique<HeldDescribe>();
    client->held->request = request;
    client->held->stream = stream;
    // answer_held sends 503 once this time has passed without a key frame.
    client->held->give_up_us = now + kDescribeWaitUs;
    // Undone by answer_held or close_client.
    stream->count_waiting_describe(1);
    // With held set, update_interest stops reading this connection until the answer goes out.
    update_interest(client);
}

void RtspServer::handle_setup(Connection *client, const RtspRequest &request, uint64_t now)
{
    std::shared_ptr<LiveSession> stream = find_stream(request.url);
    if (stream == nullptr) {
        answer(client, rtsp_answer(404, request.cseq));
        return;
    }
    TransportChoice transport;
    if (!rtsp_pick_transport(request.header("Transport"), &transport)) {
        // 461 when no alternative is unicast RTP/AVP with ports or interleaving.
        answer(client, rtsp_answer(461, request.cseq));
        return;
    }
    size_t index = 0;
    ClientSession *session = nullptr;
    if (!request.header("Session").empty()) {
        session = find_session(client, request, &index);
        if (session == nullptr) {
            answer(client, rtsp_answer(454, request.cseq));
            return;
        }
        // A new transport for the session's own stream, while it does not play.
        if (session->stream != stream || session->playing) {
            answer(client, rtsp_answer(455, request.cseq));
            return;
        }
    } else {
        for (const auto &held : client->sessions) {
            // One session per connection and stream: this connection has its session
            // already, and a new one would only multiply what one client takes.
            if (held->stream == stream) {
                answer(client, rtsp_answer(455, request.cseq));
                return;
            }
        }
        // The cap counts sessions across all connections.
        if (sessions_ >= limits_.max_sessions) {
            answer(client, rtsp_answer(453, request.cseq));
            return;
        }
        client->sessions.push_back(std::make_unique<ClientSession>());
        session = client->sessions.back().get();
        session->id = new_session_id();
        session->stream = stream;
        ++sessions_;
        // The count is mirrored into an atomic each time it changes.
        sessions_seen_.store(static_cast<int>(sessions_));
    }
    // A SETUP counts as hearing from the session, which restarts its timeout.
    session->heard_us = now;
    session->interleaved = transport.interleaved;
    std::string reply_transport;
    if (transport.interleaved) {
        // rtsp_pick_transport kept the channel below 255, so it and the next fit a byte.
        session->channel = static_cast<uint8_t>(transport.channel);
        reply_transport = "RTP/AVP/TCP;unicast;interleaved=" + std::to_string(transport.channel) +
                          "-" + std::to_string(transport.channel + 1);
    } else {
        // RTP goes to the address the request came from, whatever the client names.
        session->rtp_to = client->peer;
        // Only the client's port numbers are taken; the address is the TCP peer's.
        session->rtp_to.sin_port = htons(static_cast<uint16_t>(transport.rtp_port));
        session->rtcp_to = client->peer;
        session->rtcp_to.sin_port = htons(static_cast<uint16_t>(transport.rtcp_port));
        reply_transport = "RTP/AVP;unicast;client_port=" + std::to_string(transport.rtp_port) +
                          "-" + std::to_string(transport.rtcp_port) +
                          ";server_port=" + std::to_string(rtp_port_) + "-" +
                          std::to_string(rtp_port_ + 1);
    }
    reply_transport += ";ssrc=" + hex32(stream->ssrc());
    // The timeout is whole seconds: a session_us of 60000000 gives timeout=60.
    answer(client, rtsp_answer(200, request.cseq,
                               {"Transport: " + reply_transport,
                                "Session: " + session->id +
                                    ";timeout=" + std::to_string(limits_.session_us / 1000000)}));
}

void RtspServer::handle_play(Connection *client, const RtspRequest &request, uint64_t now)
{
    size_t index = 0;
    ClientSession *session = find_session(client, request, &index);
    if (session == nullptr) {
        answer(client, rtsp_answer(454, request.cseq));
        return;
    }
    LiveSession::StartPoint start;
    if (!session->playing)
        start = session->stream->start_point();
    // The first cached frame gives seq and time when there is one; else the values the next live
    // frame will carry.
    uint16_t seq = start.frames.empty() ? start.next_seq : start.frames.front()->first_seq;
    uint32_t rtp_time = start.frames.empty() ? start.rtp_time : start.frames.front()->rtp_time;
    std::vector<std::string> headers = {"Session: " + session->id, "Range: npt=now-"};
    if (!session->playing)
        headers.push_back("RTP-Info: url=" + track_url(request.url) +
                          ";seq=" + std::to_string(seq) + ";rtptime=" + std::to_string(rtp_time));
    // A PLAY on a playing session just gets 200 again; nothing restarts.
    if (session->playing) {
        answer(client, rtsp_answer(200, request.cseq, headers));
        return;
    }
    session->playing = true;
    // Balanced by the -1 in PAUSE and in end_session.
    session->stream->count_feed(1);
    // Queued before any media, so on an interleaved connection the answer with RTP-Info precedes
    // the first packets.
    answer(client, rtsp_answer(200, request.cseq, headers));
    // offer skips live frames below this serial, which the cache already supplied.
    session->next_serial = start.next_serial;
    // Without cached frames, live frames are dropped until a key frame comes.
    session->waiting_for_key = start.frames.empty();
    // A sender report first, so the client can place the first frame in time at once;
    // then everything since the last key frame, then the live frames.
    send_report(client, session, now);
    for (const SharedFrame &frame : start.frames)
        queue_frame(client, session, frame);
    // Interleaved packets sit in the connection's output; UDP ones in the session's own queue,
    // sent in bursts.
    if (session->interleaved)
        write_client(client);
    else
        flush_datagrams(session);
}

void RtspServer::handle_session_request(Connection *client, const RtspRequest &request)
{
    size_t index = 0;
    ClientSession *session = find_session(client, request, &index);
    bool keep_alive = request.method == "GET_PARAMETER" || request.method == "SET_PARAMETER";
    // GET_PARAMETER and SET_PARAMETER without a Session header serve as keep-alives; every other
    // case needs a session of this connection.
    if (session == nullptr && (!keep_alive || !request.header("Session").empty())) {
        answer(client, rtsp_answer(454, request.cseq));
        return;
    }
    std::vector<std::string> headers;
    if (session != nullptr)
        headers.push_back("Session: " + session->id);
    // PAUSE always has a session here, since the check above refuses it otherwise; unsent UDP
    // datagrams are dropped.
    if (request.method == "PAUSE" && session->playing) {
        session->playing = false;
        session->stream->count_feed(-1);
        session->datagrams.clear();
    }
    answer(client, rtsp_answer(200, request.cseq, headers));
    // The answer is queued first; the session then ends at the index find_session gave.
    if (request.method == "TEARDOWN")
        end_session(client, index);
}
