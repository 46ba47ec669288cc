#pragma once
// What a processing channel does to one picture: scale, mirror and flip, convert.
// Pure functions over memory; the caller owns every buffer.

#include "mpi_types.h"

#include <cstddef>
#include <vector>

// An NV12 picture: luma rows, then half-height rows of interleaved Cb Cr, both
// `stride` bytes apart.
struct Nv12View {
    const RK_U8 *y;
    const RK_U8 *uv;
    int stride;
    int width;
    int height;
};

// The picture one channel makes: its size, pixel format and orientation.
struct PictureShape {
    RK_U32 width;
    RK_U32 height;
    PIXEL_FORMAT_E format;
    bool mirror; // left to right
    bool flip;   // top to bottom
};

// Memory that one channel's pictures pass through, kept from picture to picture so
// that a running channel allocates nothing.
struct PictureScratch {
    std::vector<RK_U8> scaled;
    std::vector<RK_U8> oriented;
    std::vector<RK_U8> argb;
};

// Whether a channel can make pictures of `format`.
bool vpss_format_supported(PIXEL_FORMAT_E format);

// Bytes of a picture of `format` at width x height with rows back to back (NV12: the
// luma plane, then the chroma plane); 0 for a format that cannot be made.
size_t vpss_picture_bytes(PIXEL_FORMAT_E format, RK_U32 width, RK_U32 height);

// Makes `shape` from `in` into `out`, which holds vpss_picture_bytes() of it. Sizes are
// even and non-zero. Bilinear scaling; NV12 to RGB with BT.601 limited range.
void vpss_picture_make(const Nv12View &in, const PictureShape &shape, RK_U8 *out,
                       PictureScratch *scratch);
