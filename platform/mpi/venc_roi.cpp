// Regions of interest painted into a block map.

#include "venc_roi.h"

#include <algorithm>

// Regions are painted in array order, so where they overlap a later region overwrites an earlier
// one.
bool venc_roi_offsets(const VencSettings &settings, RK_U32 cols, RK_U32 rows, RK_U32 block,
                      int base_qp, std::vector<float> *offsets)
{
    const bool any = std::any_of(std::begin(settings.roi), std::end(settings.roi),
                                 [](const VENC_ROI_ATTR_S &roi) { return roi.bEnable; });
    if (!any)
        return false;
    offsets->assign(static_cast<size_t>(cols) * rows, 0.0f);
    for (const VENC_ROI_ATTR_S &roi : settings.roi) {
        if (!roi.bEnable)
            continue;
        // An absolute QP of 20 with base_qp 26 gives an offset of -6; a relative QP is used as it
        // is.
        const float offset = static_cast<float>(roi.bAbsQp ? roi.s32Qp - base_qp : roi.s32Qp);
        const RECT_S &r = roi.stRect;
        const RK_U32 x0 = static_cast<RK_U32>(std::max(r.s32X, 0)) / block;
        const RK_U32 y0 = static_cast<RK_U32>(std::max(r.s32Y, 0)) / block;
        // The far edge is rounded up to a whole block and clamped to the map, so a partly covered
        // block counts in full: x 8, width 20 and block 16 give x0 0 and x1 2.
        const RK_U32 x1 = std::min<RK_U32>(cols, (r.s32X + r.u32Width + block - 1) / block);
        const RK_U32 y1 = std::min<RK_U32>(rows, (r.s32Y + r.u32Height + block - 1) / block);
        for (RK_U32 y = y0; y < y1; ++y)
            std::fill(offsets->begin() + y * cols + x0,
                      offsets->begin() + y * cols + std::max(x0, x1), offset);
    }
    return true;
}
