#pragma once
// The RTCP the server sends: a sender report (RFC 3550), which ties the stream's RTP
// time to NTP time, with the source description that a compound packet must carry.

#include <cstdint>
#include <string>

std::string rtcp_sender_report(uint32_t ssrc, uint64_t ntp, uint32_t rtp_time, uint32_t packets,
                               uint32_t octets);
