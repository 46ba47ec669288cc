#include "rtcp_report.h"

namespace {

constexpr uint8_t kVersion2 = 0x80;
constexpr uint8_t kSenderReport = 200;
constexpr uint8_t kSourceDescription = 202;
constexpr uint8_t kCname = 1;
constexpr char kCnameText[] = "panel-rtsp";

void put32(std::string *out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out->push_back(static_cast<char>(value >> shift));
}

void put_header(std::string *out, uint8_t count, uint8_t type, uint16_t words_after)
{
    out->push_back(static_cast<char>(kVersion2 | count));
    out->push_back(static_cast<char>(type));
    out->push_back(static_cast<char>(words_after >> 8));
    out->push_back(static_cast<char>(words_after));
}

} // namespace

std::string rtcp_sender_report(uint32_t ssrc, uint64_t ntp, uint32_t rtp_time, uint32_t packets,
                               uint32_t octets)
{
    std::string out;
    put_header(&out, 0, kSenderReport, 6);
    put32(&out, ssrc);
    put32(&out, static_cast<uint32_t>(ntp >> 32));
    put32(&out, static_cast<uint32_t>(ntp));
    put32(&out, rtp_time);
    put32(&out, packets);
    put32(&out, octets);
    // SDES: the source, its CNAME item, the end item, padded to a 32-bit word.
    const size_t text = sizeof(kCnameText) - 1;
    const size_t chunk = 4 + 2 + text + 1;
    const size_t padded = (chunk + 3) / 4 * 4;
    put_header(&out, 1, kSourceDescription, static_cast<uint16_t>(padded / 4));
    put32(&out, ssrc);
    out.push_back(static_cast<char>(kCname));
    out.push_back(static_cast<char>(text));
    out.append(kCnameText, text);
    out.append(padded - chunk + 1, '\0');
    return out;
}
