#pragma once
// The SDP that a DESCRIBE answers with: one H.264 video medium, its parameter sets
// (RFC 6184: profile-level-id, sprop-parameter-sets) and the control URL of the one
// track, relative to the Content-Base.

#include <cstdint>
#include <string>
#include <vector>

// The control of the stream's track, appended to the stream's URL with a slash.
constexpr const char *kTrackControl = "stream=0";

// `parameter_sets`: the stream's SPS and PPS, Annex-B; `server_address`: the address
// the client reached the server at (dotted IPv4).
std::string stream_description(const std::vector<uint8_t> &parameter_sets,
                               const std::string &server_address, uint64_t version);

std::string base64(const uint8_t *data, size_t len);
