#pragma once
// One access unit as RTP packets (H.264 over RTP: single NAL unit packets and FU-A
// fragments, the marker bit on the last), built once and shared, never copied, by
// every client that gets it: they all see the same SSRC, sequence numbers and time
// stamps, as from one sender.

#include "h264_units.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct RtpFrame {
    uint64_t serial = 0;   // the session's count of frames before this one
    bool key = false;      // a new client can start decoding here
    uint32_t rtp_time = 0; // every packet's time stamp
    uint16_t first_seq = 0;
    std::vector<uint8_t> bytes; // the packets back to back
    std::vector<size_t> ends;   // where each packet ends in `bytes`

    size_t packet_count() const { return ends.size(); }
    const uint8_t *packet(size_t i) const { return bytes.data() + (i == 0 ? 0 : ends[i - 1]); }
    size_t packet_size(size_t i) const { return ends[i] - (i == 0 ? 0 : ends[i - 1]); }
};

using SharedFrame = std::shared_ptr<const RtpFrame>;

// Numbers the packets of one stream. Not thread-safe: the session guards it.
class RtpPacketizer {
  public:
    // Packets never exceed this (RTP header included), so that with UDP and IP
    // headers they fit an Ethernet frame.
    static constexpr size_t kMaxPacket = 1400;
    static constexpr uint8_t kPayloadType = 96;

    RtpPacketizer(uint32_t ssrc, uint16_t first_seq) : ssrc_(ssrc), next_seq_(first_seq) {}

    SharedFrame packetize(const std::vector<NalUnit> &nals, uint32_t rtp_time, bool key,
                          uint64_t serial);
    uint32_t ssrc() const { return ssrc_; }
    uint16_t next_seq() const { return next_seq_; }

  private:
    void add_packet(RtpFrame *frame, uint32_t rtp_time, const uint8_t *head, size_t head_len,
                    const uint8_t *body, size_t body_len);

    uint32_t ssrc_;
    uint16_t next_seq_;
};
