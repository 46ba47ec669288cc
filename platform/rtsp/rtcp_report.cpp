/*
 * Builds one compound RTCP packet as bytes: a sender report with no reception blocks, followed by
 * an SDES packet with one chunk.
 */
#include "rtcp_report.h"

#include "network_order.h"

namespace {

constexpr uint8_t kVersion2 = 0x80;
constexpr uint8_t kSenderReport = 200;
constexpr uint8_t kSourceDescription = 202;
constexpr uint8_t kCname = 1;
constexpr char kCnameText[] = "panel-rtsp";

void put_header(std::string *out, uint8_t count, uint8_t type, uint16_t words_after)
{
    out->push_back(static_cast<char>(kVersion2 | count));
    out->push_back(static_cast<char>(type));
    append_be16(out, words_after);
}

} // namespace

std::string rtcp_sender_report(uint32_t ssrc, uint64_t ntp, uint32_t rtp_time, uint32_t packets,
                               uint32_t octets)
{
    std::string out;
    // RTCP length fields count 32-bit words minus one. The sender report is 28 bytes, which is 7
    // words, so the field is 6.
    put_header(&out, 0, kSenderReport, 6);
    append_be32(&out, ssrc);
    append_be32(&out, static_cast<uint32_t>(ntp >> 32));
    append_be32(&out, static_cast<uint32_t>(ntp));
    append_be32(&out, rtp_time);
    append_be32(&out, packets);
    append_be32(&out, octets);
    // SDES: the source, its CNAME item, the end item, padded to a 32-bit word.
    const size_t text = sizeof(kCnameText) - 1;
    // The chunk is 17 bytes: SSRC 4, item type and length 2, text 10, end item 1. It is padded to
    // 20 bytes, so the SDES length field is 5.
    const size_t chunk = 4 + 2 + text + 1;
    const size_t padded = (chunk + 3) / 4 * 4;
    put_header(&out, 1, kSourceDescription, static_cast<uint16_t>(padded / 4));
    append_be32(&out, ssrc);
    out.push_back(static_cast<char>(kCname));
    out.push_back(static_cast<char>(text));
    out.append(kCnameText, text);
    // Four zero bytes (20 - 17 + 1): one ends the item list and three pad the chunk.
    out.append(padded - chunk + 1, '\0');
    return out;
}
