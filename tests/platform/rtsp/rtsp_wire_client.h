#pragma once
// A minimal RTSP client speaking the protocol itself over one TCP connection, with
// RTP and RTCP interleaved on it (channels 0 and 1), for the facts that a player does
// not show: the packets' time stamps, the sender reports, the NAL units a client
// starts with, the server closing the connection.

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct RtspReply {
    int status = -1; // -1: no reply
    std::string headers;
    std::string body;
    std::string header(const std::string &name) const;
};

struct InterleavedPacket {
    int channel = -1;
    std::vector<uint8_t> data;
};

struct RtpHeader {
    bool marker = false;
    uint16_t seq = 0;
    uint32_t timestamp = 0;
    size_t payload_offset = 0;
};

bool rtp_parse(const std::vector<uint8_t> &packet, RtpHeader *out);

struct SenderReport {
    uint64_t ntp = 0; // 32.32 fixed point
    uint32_t rtp = 0; // RTP time stamp of the same instant
};

// The sender report in an RTCP compound packet, if it has one.
bool rtcp_sender_report(const std::vector<uint8_t> &compound, SenderReport *out);

// The NAL unit types an H.264 RTP payload carries: a single unit, the units of an
// aggregation packet (STAP-A), or the unit a fragment (FU-A) starts.
std::vector<int> rtp_h264_nal_types(const uint8_t *payload, size_t len);

class RtspWireClient {
  public:
    RtspWireClient() = default;
    ~RtspWireClient();
    RtspWireClient(const RtspWireClient &) = delete;
    RtspWireClient &operator=(const RtspWireClient &) = delete;

    bool connect(int port);
    RtspReply request(const std::string &method, const std::string &url,
                      const std::string &extra_headers = "");
    // OPTIONS, DESCRIBE, SETUP (TCP interleaved) and PLAY; empty when playing, else the
    // step that failed and the reply it got.
    std::string play(const std::string &url);
    bool next_packet(InterleavedPacket *out, std::chrono::milliseconds timeout);
    // Reads (and drops) whatever comes until the server closes the connection.
    bool wait_closed(std::chrono::milliseconds timeout);
    void close();

    // Bytes as they are, for requests a player would never send; false once the server
    // no longer takes them (it closed or reset the connection).
    bool send_raw(const std::string &bytes);
    // The next answer the server sends (interleaved packets on the way are kept).
    RtspReply next_reply(std::chrono::milliseconds timeout);
    bool closed_by_server() const { return eof_; }
    // Ends both directions of the connection, also for a send that blocks on another
    // thread; close() still frees it.
    void shut_down();
    // The CSeq of the last request sent.
    int last_cseq() const { return cseq_; }

  private:
    bool fill(std::chrono::steady_clock::time_point deadline);
    RtspReply reply_by(std::chrono::steady_clock::time_point deadline);
    bool take_packet(InterleavedPacket *out);
    bool take_reply(RtspReply *out);

    int fd_ = -1;
    int cseq_ = 0;
    bool eof_ = false;
    std::string buffer_;
    std::string session_;
    std::deque<InterleavedPacket> pending_;
};
