// Processing group wrapper over the media framework's VPSS.

#include "scalerwrap.h"

#include <algorithm>

namespace {

// Channel i always gets id i. create and destroy index this table with their loop counter.
constexpr VPSS_CHN kChnIds[VPSS_MAX_CHN_NUM] = {0, 1, 2, 3};
constexpr RK_U32 kGrpMaxSide = 4096;
constexpr RK_U32 kChnFrameBufCnt = 1;
constexpr FRAME_RATE_CTRL_S kInputFrameRate = {-1, -1};

void vpss_grp_defaults(VPSS_GRP_ATTR_S *attr)
{
    attr->u32MaxW = kGrpMaxSide;
    attr->u32MaxH = kGrpMaxSide;
    attr->enPixelFormat = RK_FMT_YUV420SP;
    attr->stFrameRate = kInputFrameRate;
    attr->enCompressMode = COMPRESS_MODE_NONE;
}

// The output keeps the input's size and orientation: what a driver that sets nothing
// else expects to get.
void vpss_chn_defaults(VPSS_CHN_ATTR_S *attr, RK_U32 width, RK_U32 height)
{
    attr->stFrameRate = kInputFrameRate;
    attr->enCompressMode = COMPRESS_MODE_NONE;
    attr->u32FrameBufCnt = kChnFrameBufCnt;
    attr->u32Width = width;
    attr->u32Height = height;
    attr->bMirror = RK_FALSE;
    attr->bFlip = RK_FALSE;
}

// The record holds four channel attributes; a larger count would read past them.
bool chn_num_ok(const VPSS_CTX_S *vpss)
{
    return vpss->chn_num <= VPSS_MAX_CHN_NUM;
}

} // namespace

int rockit_init_vpss(ROCKIT_CTX_S *record)
{
    VPSS_CTX_S &vpss = record->vpss;
    vpss_grp_defaults(&vpss.grp_attr);
    // Clamps the count so chn_attr is never written past its four entries. For example, chn_num 6
    // sets defaults for channels 0 to 3, and rockit_create_vpss then refuses the context with
    // RK_ERR_VPSS_ILLEGAL_PARAM.
    const RK_U32 count = std::min<RK_U32>(vpss.chn_num, VPSS_MAX_CHN_NUM);
    for (RK_U32 i = 0; i < count; ++i)
        vpss_chn_defaults(&vpss.chn_attr[i], vpss.width, vpss.height);
    return 0;
}

int rockit_create_vpss(const VPSS_CTX_S *vpss)
{
    if (!chn_num_ok(vpss))
        return RK_ERR_VPSS_ILLEGAL_PARAM;
    RK_S32 ret = RK_MPI_VPSS_CreateGrp(vpss->grp_id, &vpss->grp_attr);
    // The loop stops at the first failing call because ret == 0 is part of its condition. With
    // chn_num 0 the group is still created, gets its backup frame and is started with no channels.
    for (RK_U32 i = 0; ret == 0 && i < vpss->chn_num; ++i) {
        ret = RK_MPI_VPSS_SetChnAttr(vpss->grp_id, kChnIds[i], &vpss->chn_attr[i]);
        // Each channel's attributes are set before that channel is enabled. If channel 2 fails,
        // channels 0 and 1 stay enabled.
        if (ret == 0)
            ret = RK_MPI_VPSS_EnableChn(vpss->grp_id, kChnIds[i]);
    }
    if (ret == 0)
        ret = RK_MPI_VPSS_EnableBackupFrame(vpss->grp_id);
    if (ret == 0)
        ret = RK_MPI_VPSS_StartGrp(vpss->grp_id);
    return ret;
}

int rockit_destroy_vpss(const VPSS_CTX_S *vpss)
{
    if (!chn_num_ok(vpss))
        return RK_ERR_VPSS_ILLEGAL_PARAM;
    // The group is stopped before its channels are disabled. If StopGrp fails, no channel is
    // touched and the group is not destroyed.
    RK_S32 ret = RK_MPI_VPSS_StopGrp(vpss->grp_id);
    // Channels are disabled in the same order they were enabled, 0 to chn_num - 1.
    for (RK_U32 i = 0; ret == 0 && i < vpss->chn_num; ++i)
        ret = RK_MPI_VPSS_DisableChn(vpss->grp_id, kChnIds[i]);
    if (ret == 0)
        ret = RK_MPI_VPSS_DisableBackupFrame(vpss->grp_id);
    if (ret == 0)
        ret = RK_MPI_VPSS_DestroyGrp(vpss->grp_id);
    return ret;
}
