#pragma once
// Real H.264 for the RTSP tests and measurements, made with libx264: Annex-B access
// units of a moving picture, one slice each, no B-frames, the parameter sets before
// every IDR, an IDR every `gop` frames and no other.

#include <cstddef>
#include <cstdint>
#include <vector>

struct H264ClipSpec {
    int width = 320;
    int height = 180;
    int frames = 50;
    int gop = 50;
    int kbps = 500;
    const char *preset = "ultrafast";
    // Bytes of filler data (a NAL unit decoders skip) added to every access unit, to
    // make a heavy stream without the cost of encoding one.
    size_t filler_bytes = 0;
};

struct H264Clip {
    int width = 0;
    int height = 0;
    int gop = 0;
    std::vector<std::vector<uint8_t>> units; // access units in decoding order

    bool is_idr(size_t index) const { return index % static_cast<size_t>(gop) == 0; }
};

// Empty units on an encoder failure.
H264Clip h264_clip_make(const H264ClipSpec &spec);

// The NAL unit types in an Annex-B buffer, in order.
std::vector<int> h264_nal_types(const uint8_t *data, size_t len);
