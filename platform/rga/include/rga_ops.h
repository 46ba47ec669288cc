#pragma once
// Operations of the 2D engine. Each runs to completion before it returns, whatever
// the sync flag says, and may be called from several threads at once. Images of
// different sizes are mapped whole image onto whole image: the source is scaled to
// the destination.

#include "rga_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Turns an NV12 `src` into the NV12 `dst` by `rotation`: IM_HAL_TRANSFORM_ROT_90
// (clockwise), _180 or _270.
IM_STATUS imrotate_t(const rga_buffer_t src, rga_buffer_t dst, int rotation, int sync);

// Porter-Duff blend with straight (not premultiplied) alpha; NV12 images count as
// opaque. With no `srcB` (an all-zero record) the destination is the second operand
// and receives the result; with `srcB` the result of srcA and srcB goes to `dst`.
// Modes: IM_ALPHA_BLEND_SRC_OVER (srcA over the other), IM_ALPHA_BLEND_SRC (srcA
// alone) and IM_ALPHA_BLEND_DST_OVER (the other over srcA). `dst` is BGRA8888.
IM_STATUS imblend_t(const rga_buffer_t srcA, const rga_buffer_t srcB, rga_buffer_t dst, int mode,
                    int sync);

// A fixed text for a status.
const char *imStrError_t(IM_STATUS status);

#ifdef __cplusplus
}
#endif
