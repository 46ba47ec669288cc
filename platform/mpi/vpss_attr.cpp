// Group and channel attributes that a processing group can honour.

#include "vpss_attr.h"

#include "vpss_picture.h"
#include "vpss_rate.h"

namespace {

bool side_ok(RK_U32 side, RK_U32 max)
{
    return side > 0 && side <= max;
}

bool buf_count_ok(RK_U32 count)
{
    return count > 0 && count <= VPSS_MAX_BUF_CNT;
}

// 0x0 stands for the input's size; otherwise even and within the group's maximum.
bool output_size_ok(RK_U32 width, RK_U32 height, const VPSS_GRP_ATTR_S &grp)
{
    if (width == 0 && height == 0)
        return true;
    // OR-ing the two sides tests both low bits at once: 640x360 passes, 640x361 fails. A single
    // zero side fails side_ok, so only 0x0 means the input's size.
    return side_ok(width, grp.u32MaxW) && side_ok(height, grp.u32MaxH) && (width | height) % 2 == 0;
}

} // namespace

RK_S32 vpss_grp_attr_check(const VPSS_GRP_ATTR_S &attr)
{
    // Format support is checked before sizes, so an unsupported format reports NOT_SUPPORT even
    // when its sizes are also wrong.
    if (attr.enPixelFormat != RK_FMT_YUV420SP || attr.enCompressMode != COMPRESS_MODE_NONE)
        return RK_ERR_VPSS_NOT_SUPPORT;
    if (!side_ok(attr.u32MaxW, VPSS_MAX_SIDE) || !side_ok(attr.u32MaxH, VPSS_MAX_SIDE) ||
        !vpss_rate_valid(attr.stFrameRate))
        return RK_ERR_VPSS_ILLEGAL_PARAM;
    return RK_SUCCESS;
}

RK_S32 vpss_chn_attr_check(const VPSS_CHN_ATTR_S &attr, const VPSS_GRP_ATTR_S &grp)
{
    // Output formats come from the picture table, but passthrough mode and any aspect-ratio mode
    // other than 0 are refused.
    if (!vpss_format_supported(attr.enPixelFormat) || attr.enCompressMode != COMPRESS_MODE_NONE ||
        attr.enChnMode == VPSS_CHN_MODE_PASSTHROUGH || attr.stAspectRatio.enMode != 0)
        return RK_ERR_VPSS_NOT_SUPPORT;
    // u32Depth may be 0, while u32FrameBufCnt must be at least 1.
    if (!output_size_ok(attr.u32Width, attr.u32Height, grp) || !buf_count_ok(attr.u32FrameBufCnt) ||
        attr.u32Depth > VPSS_MAX_BUF_CNT || !vpss_rate_valid(attr.stFrameRate))
        return RK_ERR_VPSS_ILLEGAL_PARAM;
    return RK_SUCCESS;
}
