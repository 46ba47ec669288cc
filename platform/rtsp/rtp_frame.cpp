/*
 * Turns one access unit's NAL units into a frame of RTP packets stored back to back, recording
 * where each packet ends. Units that fit after the 12-byte header go out whole, and larger ones
 * are split into FU-A fragments. The packetizer's sequence counter advances by one per packet
 * across frames and wraps at 16 bits. The marker is set only once the frame's last packet is
 * built.
 */
#include "rtp_frame.h"

#include "network_order.h"

#include <algorithm>

namespace {

constexpr size_t kRtpHeader = 12;
constexpr uint8_t kRtpVersion2 = 0x80;
constexpr uint8_t kMarker = 0x80;
constexpr uint8_t kFuA = 28;
constexpr uint8_t kFuStart = 0x80;
constexpr uint8_t kFuEnd = 0x40;

} // namespace

void RtpPacketizer::add_packet(RtpFrame *frame, uint32_t rtp_time, const uint8_t *head,
                               size_t head_len, const uint8_t *body, size_t body_len)
{
    std::vector<uint8_t> &bytes = frame->bytes;
    bytes.push_back(kRtpVersion2);
    // The marker bit shares this byte with the payload type. It stays clear here and is set later
    // by packetize, on the last packet only.
    bytes.push_back(kPayloadType);
    append_be16(&bytes, next_seq_);
    append_be32(&bytes, rtp_time);
    append_be32(&bytes, ssrc_);
    ++next_seq_;
    bytes.insert(bytes.end(), head, head + head_len);
    bytes.insert(bytes.end(), body, body + body_len);
    frame->ends.push_back(bytes.size());
}

SharedFrame RtpPacketizer::packetize(const std::vector<NalUnit> &nals, uint32_t rtp_time, bool key,
                                     uint64_t serial)
{
    auto frame = std::make_shared<RtpFrame>();
    frame->serial = serial;
    frame->key = key;
    frame->rtp_time = rtp_time;
    frame->first_seq = next_seq_;
    size_t total = 0;
    for (const NalUnit &nal : nals)
        total += nal.size;
    frame->bytes.reserve(total + (total / (kMaxPacket - kRtpHeader - 2) + nals.size() + 1) *
                                     (kRtpHeader + 2));
    constexpr size_t kRoom = kMaxPacket - kRtpHeader;
    for (const NalUnit &nal : nals) {
        if (nal.size <= kRoom) {
            add_packet(frame.get(), rtp_time, nullptr, 0, nal.data, nal.size);
            continue;
        }
        // FU-A: the unit's header travels split over the indicator and the fragment
        // header of every fragment.
        const uint8_t indicator = static_cast<uint8_t>((nal.data[0] & 0xe0) | kFuA);
        const uint8_t type = static_cast<uint8_t>(nal.data[0] & 0x1f);
        // Fragmenting starts after the unit's own header byte, which the two FU bytes replace.
        // Each piece is at most 1386 bytes (1400 minus 12 minus 2). For example, a 3000-byte unit
        // gives pieces of 1386, 1386 and 227 bytes, the first flagged start and the last flagged
        // end.
        for (size_t at = 1; at < nal.size;) {
            size_t piece = std::min(kRoom - 2, nal.size - at);
            uint8_t fu[2] = {indicator, type};
            if (at == 1)
                fu[1] |= kFuStart;
            if (at + piece == nal.size)
                fu[1] |= kFuEnd;
            add_packet(frame.get(), rtp_time, fu, 2, nal.data + at, piece);
            at += piece;
        }
    }
    // With no units there are no packets, so no marker is set, and push_frame later ignores such a
    // frame.
    if (!frame->ends.empty())
        frame->bytes[frame->packet(frame->packet_count() - 1) - frame->bytes.data() + 1] |= kMarker;
    return frame;
}
