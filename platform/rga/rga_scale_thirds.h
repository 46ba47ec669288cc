#pragma once
// Exact two-thirds downscaling of one plane.

#include <cstddef>
#include <cstdint>

namespace rga {

// A plane of width x height samples; rows `stride` bytes apart.
struct PlaneView {
    uint8_t *bytes;
    int width;
    int height;
    int stride;
};

// Scales `src` onto `dst` when dst is exactly two thirds of src both ways, with
// samples of `sample_bytes` (1: luma, 2: interleaved chroma); `row_tmp` holds one
// source row. False, with nothing written, for any other ratio.
bool plane_scale_thirds(const PlaneView &src, const PlaneView &dst, int sample_bytes,
                        uint8_t *row_tmp);

} // namespace rga
