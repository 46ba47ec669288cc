/*
 * Builds the SDP text a DESCRIBE returns. Every NAL unit in the stream's Annex-B parameter sets is
 * base64-encoded into sprop-parameter-sets, and an SPS also supplies the profile-level-id. The
 * result describes one H.264 medium whose payload type comes from RtpPacketizer, with the track's
 * control appended last.
 */
#include "stream_description.h"

#include "h264_units.h"
#include "rtp_frame.h"

#include <cstdio>

// Standard padded base64: each 3 input bytes become 4 digits, a final group of 1 byte gives 2
// digits and "==", and a final group of 2 bytes gives 3 digits and "=".
std::string base64(const uint8_t *data, size_t len)
{
    static const char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t at = 0; at < len; at += 3) {
        uint32_t chunk = uint32_t(data[at]) << 16;
        if (at + 1 < len)
            chunk |= uint32_t(data[at + 1]) << 8;
        if (at + 2 < len)
            chunk |= data[at + 2];
        out += kDigits[(chunk >> 18) & 63];
        out += kDigits[(chunk >> 12) & 63];
        out += at + 1 < len ? kDigits[(chunk >> 6) & 63] : '=';
        out += at + 2 < len ? kDigits[chunk & 63] : '=';
    }
    return out;
}

std::string stream_description(const std::vector<uint8_t> &parameter_sets,
                               const std::string &server_address, uint64_t version)
{
    std::string sprop;
    char profile[8] = "42e01f"; // constrained baseline 3.1 until the stream names its own
    // A later SPS overrides an earlier one's profile, and units of every type are added to sprop,
    // comma-separated, in input order.
    for (const NalUnit &nal : h264_nal_units(parameter_sets.data(), parameter_sets.size())) {
        // The three bytes after the NAL header become the hex profile-level-id, and the size check
        // keeps these reads inside the unit.
        if (nal.type() == kNalTypeSps && nal.size >= 4)
            std::snprintf(profile, sizeof(profile), "%02x%02x%02x", nal.data[1], nal.data[2],
                          nal.data[3]);
        sprop += (sprop.empty() ? "" : ",") + base64(nal.data, nal.size);
    }
    const std::string pt = std::to_string(RtpPacketizer::kPayloadType);
    // The version becomes the session version in the o= line.
    std::string sdp = "v=0\r\n"
                      "o=- " +
                      std::to_string(version) + " 1 IN IP4 " + server_address +
                      "\r\n"
                      "s=Live stream\r\n"
                      "c=IN IP4 0.0.0.0\r\n"
                      "t=0 0\r\n"
                      "a=type:broadcast\r\n"
                      "a=range:npt=now-\r\n"
                      "a=control:*\r\n"
                      "m=video 0 RTP/AVP " +
                      pt + "\r\na=rtpmap:" + pt + " H264/90000\r\na=fmtp:" + pt +
                      " packetization-mode=1;profile-level-id=" + profile;
    // Without parameter sets the fmtp attribute ends at profile-level-id.
    if (!sprop.empty())
        sdp += ";sprop-parameter-sets=" + sprop;
    sdp += "\r\na=control:" + std::string(kTrackControl) + "\r\n";
    return sdp;
}
