#pragma once
// RTP and RTCP fields go on the wire most significant byte first.

#include <cstdint>

// Writes `value` at `at` in network order (a field of a header already in place).
inline void put_be16(uint8_t *at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value >> 8);
    at[1] = static_cast<uint8_t>(value);
}

// Appends `value` to a byte container (std::string, std::vector<uint8_t>) in network
// order, 16 or 32 bits.
template <class Bytes> void append_be16(Bytes *out, uint16_t value)
{
    out->push_back(static_cast<typename Bytes::value_type>(value >> 8));
    out->push_back(static_cast<typename Bytes::value_type>(value));
}

template <class Bytes> void append_be32(Bytes *out, uint32_t value)
{
    append_be16(out, static_cast<uint16_t>(value >> 16));
    append_be16(out, static_cast<uint16_t>(value));
}
