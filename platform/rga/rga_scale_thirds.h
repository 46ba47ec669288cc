#pragma once
// Exact two-thirds downscaling of one plane.

#include "rga_plane.h"

namespace rga {

// Scales `src` onto `dst` when dst is exactly two thirds of src both ways, with
// samples of `sample_bytes` (1: luma, 2: interleaved chroma). False, with nothing
// written, for any other ratio.
bool plane_scale_thirds(const PlaneView &src, const PlaneView &dst, int sample_bytes);

} // namespace rga
