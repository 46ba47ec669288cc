#pragma once
// The attributes the streaming pipe gives its encoder channel: H.264 High, NV12 in,
// CBR at 1024 kbit/s with an IDR picture every 60, two stream buffers of a raw
// picture's size. Tests and measuring programs start from them.

#include "rockit.h"

inline VENC_CHN_ATTR_S venc_pipe_attr(RK_U32 width, RK_U32 height)
{
    VENC_CHN_ATTR_S attr{};
    VENC_ATTR_S &a = attr.stVencAttr;
    a.enType = RK_VIDEO_ID_AVC;
    a.enPixelFormat = RK_FMT_YUV420SP;
    a.u32Profile = H264E_PROFILE_HIGH;
    a.u32PicWidth = a.u32VirWidth = width;
    a.u32PicHeight = a.u32VirHeight = height;
    a.u32BufSize = width * height * 3 / 2;
    a.u32StreamBufCnt = 2;
    attr.stRcAttr.enRcMode = VENC_RC_MODE_H264CBR;
    attr.stRcAttr.stH264Cbr.u32Gop = 60;
    attr.stRcAttr.stH264Cbr.u32BitRate = 1024;
    attr.stGopAttr.enGopMode = VENC_GOPMODE_NORMALP;
    return attr;
}
