#pragma once
// Quarter turns of one plane.

#include "rga_plane.h"

namespace rga {

// Turns `src` a quarter, clockwise or not, into `dst`, whose sides are src's swapped;
// samples of `sample_bytes` (1: luma, 2: interleaved chroma).
void plane_quarter_turn(const PlaneView &src, const PlaneView &dst, int sample_bytes,
                        bool clockwise);

} // namespace rga
