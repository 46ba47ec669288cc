#pragma once
// What the server needs to know about an H.264 access unit in Annex-B form: its NAL
// units, whether a new client can start decoding at it, and its parameter sets.

#include <cstddef>
#include <cstdint>
#include <vector>

struct AccessUnitFacts {
    bool has_nal = false; // at least one NAL unit behind a start code
    bool has_idr = false; // an IDR slice: decoding can start here
    bool has_sps = false;
    bool has_pps = false;
};

// One NAL unit inside a buffer: header byte first, no start code.
struct NalUnit {
    const uint8_t *data = nullptr;
    size_t size = 0;
    int type() const { return data[0] & 0x1f; }
};

constexpr int kNalTypeIdr = 5;
constexpr int kNalTypeSps = 7;
constexpr int kNalTypePps = 8;

AccessUnitFacts h264_scan(const uint8_t *data, size_t len);

// The NAL units of an Annex-B buffer in stream order, pointing into it.
std::vector<NalUnit> h264_nal_units(const uint8_t *data, size_t len);

// The unit's SPS and PPS NAL units, each with a four-byte start code, in stream order;
// empty when it has none.
std::vector<uint8_t> h264_parameter_sets(const uint8_t *data, size_t len);
