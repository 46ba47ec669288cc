#pragma once
// Helpers shared by the stand-in's camera-input and video-output tests, beside the
// framework fixture and the sandbox root that they all use.

#include "media_framework.h"
#include "rockit.h"
#include "sandbox_root.h"

// Camera-input attributes as the display path sets them, at the given size.
VI_CHN_ATTR_S test_vi_attr(RK_U32 width, RK_U32 height, RK_U32 buf_count);

// Device `dev` configured, enabled and bound to pipe `dev`, channel `chn` of that pipe
// enabled with `attr`. Returns the first failing code.
RK_S32 test_vi_bring_up(VI_DEV dev, VI_CHN chn, const VI_CHN_ATTR_S &attr);

// Whether the top-left corner square of `side` of a luma plane shows the marker
// (black edge, white centre).
bool test_marker_at_top_left(const RK_U8 *luma, RK_U32 stride, RK_U32 side);
