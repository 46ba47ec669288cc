/*
 * A small RTSP client on one loopback TCP socket: it sends requests and receives replies and
 * interleaved RTP/RTCP on the same connection, and it parses RTP headers, RTCP sender reports and
 * the H.264 NAL types in RTP payloads. fill appends received bytes to buffer_. take_packet and
 * take_reply split '$'-framed packets and text replies off its front. reply_by queues packets that
 * arrive before a reply in pending_, and next_packet serves pending_ before buffer_, so packets
 * keep their order. play needs connect first, and it stores the session id that request then
 * sends.
 */
#include "rtsp_wire_client.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// How long request waits for a reply; fill stops earlier if the socket reaches end of stream.
constexpr std::chrono::seconds kReplyDeadline(20);
constexpr uint8_t kRtcpSenderReport = 200;
// NAL types in a payload's first byte: 24 aggregates several units, 28 carries a fragment of one.
constexpr int kNalStapA = 24;
constexpr int kNalFuA = 28;

uint32_t be32(const uint8_t *p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

uint16_t be16(const uint8_t *p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// The control URL of the SDP's first media, resolved against the reply's base.
std::string media_control(const RtspReply &describe, const std::string &url)
{
    size_t media = describe.body.find("m=video");
    // The search starts after the first video media line, which skips a session-level control
    // attribute; it falls back to url when no attribute is found.
    size_t at = describe.body.find("a=control:", media == std::string::npos ? 0 : media);
    if (at == std::string::npos)
        return url;
    at += std::strlen("a=control:");
    std::string control = describe.body.substr(at, describe.body.find_first_of("\r\n", at) - at);
    if (control.compare(0, 7, "rtsp://") == 0)
        return control;
    std::string base = describe.header("Content-Base");
    if (base.empty())
        base = url + "/";
    return base + control;
}

} // namespace

std::string RtspReply::header(const std::string &name) const
{
    size_t at = 0;
    // Names are matched only right after a CRLF, so the status line is never taken for a header.
    // The match ignores case and includes the colon.
    while ((at = headers.find("\r\n", at)) != std::string::npos) {
        at += 2;
        if (strncasecmp(headers.c_str() + at, (name + ":").c_str(), name.size() + 1) == 0) {
            size_t value = headers.find_first_not_of(' ', at + name.size() + 1);
            return headers.substr(value, headers.find("\r\n", value) - value);
        }
    }
    return "";
}

bool rtp_parse(const std::vector<uint8_t> &packet, RtpHeader *out)
{
    // A packet must have version 2 and the full 12-byte fixed header.
    if (packet.size() < 12 || (packet[0] >> 6) != 2)
        return false;
    out->marker = (packet[1] & 0x80) != 0;
    out->seq = be16(&packet[2]);
    out->timestamp = be32(&packet[4]);
    // Each CSRC adds 4 bytes: with CC=2 the payload starts at 20. Returns false if no payload byte
    // follows.
    out->payload_offset = 12 + 4 * (packet[0] & 0x0f);
    return out->payload_offset < packet.size();
}

bool rtcp_sender_report(const std::vector<uint8_t> &compound, SenderReport *out)
{
    size_t at = 0;
    while (at + 4 <= compound.size()) {
        // The length field counts 32-bit words minus one, so 6 means 28 bytes; each packet of the
        // compound is stepped over until a sender report is found.
        size_t length = 4 * (size_t(be16(&compound[at + 2])) + 1);
        if (compound[at + 1] == kRtcpSenderReport && at + 20 <= compound.size()) {
            // The report's NTP time is at bytes 8..15 and its RTP stamp at 16..19.
            out->ntp = (uint64_t(be32(&compound[at + 8])) << 32) | be32(&compound[at + 12]);
            out->rtp = be32(&compound[at + 16]);
            return true;
        }
        at += length;
    }
    return false;
}

std::vector<int> rtp_h264_nal_types(const uint8_t *payload, size_t len)
{
    std::vector<int> types;
    if (len == 0)
        return types;
    int type = payload[0] & 0x1f;
    if (type == kNalStapA) {
        // Each aggregated unit has a 2-byte size and then its NAL header; the loop stops when
        // fewer than 3 bytes remain.
        for (size_t at = 1; at + 2 < len;) {
            size_t size = be16(payload + at);
            types.push_back(payload[at + 2] & 0x1f);
            at += 2 + size;
        }
    } else if (type == kNalFuA) {
        // Only the start fragment (S bit) yields the type from the FU header, so a unit sent in
        // many packets is counted once.
        if (len > 1 && (payload[1] & 0x80) != 0)
            types.push_back(payload[1] & 0x1f);
    } else {
        types.push_back(type);
    }
    return types;
}

RtspWireClient::~RtspWireClient()
{
    close();
}

bool RtspWireClient::connect(int port)
{
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // On failure fd_ keeps the socket, and close or the destructor releases it.
    return fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
}

void RtspWireClient::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool RtspWireClient::fill(std::chrono::steady_clock::time_point deadline)
{
    // The time left is recomputed on each call, so repeated calls share one deadline.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (eof_ || fd_ < 0 || left.count() <= 0)
        return false;
    pollfd ready{fd_, POLLIN, 0};
    // A timeout returns false without setting eof_, so later calls can still read.
    if (poll(&ready, 1, static_cast<int>(left.count())) <= 0)
        return false;
    char chunk[65536];
    ssize_t got = recv(fd_, chunk, sizeof(chunk), 0);
    // A reset after the server's last words counts as its close too.
    if (got <= 0) {
        eof_ = true;
        return false;
    }
    buffer_.append(chunk, static_cast<size_t>(got));
    return true;
}

bool RtspWireClient::take_packet(InterleavedPacket *out)
{
    // The frame layout is '$', the channel, a big-endian length, then the data. A partial frame
    // stays in the buffer.
    if (buffer_.size() < 4 || buffer_[0] != '$')
        return false;
    size_t size = be16(reinterpret_cast<const uint8_t *>(buffer_.data() + 2));
    if (buffer_.size() < 4 + size)
        return false;
    out->channel = static_cast<uint8_t>(buffer_[1]);
    out->data.assign(buffer_.begin() + 4, buffer_.begin() + 4 + static_cast<long>(size));
    buffer_.erase(0, 4 + size);
    return true;
}

bool RtspWireClient::take_reply(RtspReply *out)
{
    // Anything that does not start with '$' is a reply. It is complete only after the blank line
    // and Content-Length bytes of body; a missing length reads as 0.
    if (buffer_.empty() || buffer_[0] == '$')
        return false;
    size_t end = buffer_.find("\r\n\r\n");
    if (end == std::string::npos)
        return false;
    out->headers = buffer_.substr(0, end + 2);
    size_t length = std::strtoul(out->header("Content-Length").c_str(), nullptr, 10);
    if (buffer_.size() < end + 4 + length)
        return false;
    out->body = buffer_.substr(end + 4, length);
    // "RTSP/1.0 200 OK" gives 200.
    out->status = std::atoi(out->headers.c_str() + out->headers.find(' ') + 1);
    buffer_.erase(0, end + 4 + length);
    return true;
}

RtspReply RtspWireClient::request(const std::string &method, const std::string &url,
                                  const std::string &extra_headers)
{
    // CSeq goes up by one on each request, starting at 1.
    std::string text = method + " " + url + " RTSP/1.0\r\nCSeq: " + std::to_string(++cseq_) +
                       "\r\nUser-Agent: rtsp-wire-test\r\n" + extra_headers;
    if (!session_.empty())
        text += "Session: " + session_ + "\r\n";
    text += "\r\n";
    if (!send_raw(text))
        return RtspReply();
    return reply_by(std::chrono::steady_clock::now() + kReplyDeadline);
}

RtspReply RtspWireClient::reply_by(std::chrono::steady_clock::time_point deadline)
{
    RtspReply reply;
    for (;;) {
        InterleavedPacket packet;
        // Packets that come ahead of the reply are kept for next_packet.
        while (take_packet(&packet))
            pending_.push_back(std::move(packet));
        if (take_reply(&reply) || !fill(deadline))
            return reply;
    }
}

RtspReply RtspWireClient::next_reply(std::chrono::milliseconds timeout)
{
    return reply_by(std::chrono::steady_clock::now() + timeout);
}

void RtspWireClient::shut_down()
{
    if (fd_ >= 0)
        shutdown(fd_, SHUT_RDWR);
}

bool RtspWireClient::send_raw(const std::string &bytes)
{
    // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE. A
    // partial send counts as a failure.
    return fd_ >= 0 && send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
}

std::string RtspWireClient::play(const std::string &url)
{
    RtspReply reply = request("OPTIONS", url);
    if (reply.status != 200)
        return "OPTIONS: " + std::to_string(reply.status);
    RtspReply describe = request("DESCRIBE", url, "Accept: application/sdp\r\n");
    if (describe.status != 200)
        return "DESCRIBE: " + std::to_string(describe.status);
    reply = request("SETUP", media_control(describe, url),
                    "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n");
    if (reply.status != 200)
        return "SETUP: " + std::to_string(reply.status) + "\n" + reply.headers;
    std::string session = reply.header("Session");
    // Only the id before any ";timeout=..." is kept.
    session_ = session.substr(0, session.find(';'));
    reply = request("PLAY", url, "Range: npt=0-\r\n");
    if (reply.status != 200)
        return "PLAY: " + std::to_string(reply.status);
    return "";
}

bool RtspWireClient::next_packet(InterleavedPacket *out, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (!pending_.empty()) {
            *out = std::move(pending_.front());
            pending_.pop_front();
            return true;
        }
        if (take_packet(out))
            return true;
        RtspReply stray;
        // Stray replies are dropped. The socket is read only when neither a packet nor a reply can
        // be taken.
        if (!take_reply(&stray) && !fill(deadline))
            return false;
    }
}

bool RtspWireClient::wait_closed(std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!eof_) {
        // Incoming data is discarded; only the end of the stream is awaited, with false returned
        // on timeout.
        buffer_.clear();
        if (!fill(deadline) && !eof_)
            return false;
    }
    return true;
}
