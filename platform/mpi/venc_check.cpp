// What a channel's attributes may hold, and what a new channel starts with.

#include "mpi_errno.h"
#include "venc_internal.h"
#include "venc_enum.h"
#include "venc_rc.h"

namespace {

// Picture width and height, in pixels, must lie from 16 to 8192, and each stride must be at least
// its side. For example, a width of 1920 passes with a virtual width of 1920 but fails with 1900.
constexpr RK_U32 kMaxSide = 8192;
constexpr RK_U32 kMinSide = 16;
constexpr RK_U8 kVideoFormatUnspecified = 5;

bool codec_supported(long long codec)
{
    return codec == RK_VIDEO_ID_AVC || codec == RK_VIDEO_ID_HEVC || codec == RK_VIDEO_ID_MJPEG ||
           codec == RK_VIDEO_ID_JPEG;
}

bool in_range(long long v, long long lo, long long hi)
{
    return v >= lo && v <= hi;
}

bool side_valid(RK_U32 side, RK_U32 stride)
{
    return side >= kMinSide && side <= kMaxSide && stride >= side;
}

// A channel needs a nonzero buffer size and from 1 to VENC_MAX_STREAM_BUF_CNT stream buffers.
bool buffers_valid(const VENC_ATTR_S &a)
{
    return a.u32BufSize > 0 && a.u32StreamBufCnt >= 1 &&
           a.u32StreamBufCnt <= VENC_MAX_STREAM_BUF_CNT;
}

VENC_VUI_VIDEO_SIGNAL_S default_signal()
{
    VENC_VUI_VIDEO_SIGNAL_S signal{};
    signal.video_signal_type_present_flag = 1;
    signal.video_format = kVideoFormatUnspecified;
    signal.video_full_range_flag = 0;
    return signal;
}

} // namespace

// The checks run in a fixed order. An unsupported codec or pixel format reports NOT_SUPPORT before
// any ILLEGAL_PARAM, and rate control is checked last, against the codec. Enumeration members are
// compared through venc_raw, so out-of-range numbers are rejected without being loaded as the
// enumeration.
RK_S32 venc_check_attr(const VENC_CHN_ATTR_S &attr)
{
    const VENC_ATTR_S &a = attr.stVencAttr;
    if (!codec_supported(venc_raw(a.enType)) || venc_raw(a.enPixelFormat) != RK_FMT_YUV420SP)
        return RK_ERR_VENC_NOT_SUPPORT;
    if (!side_valid(a.u32PicWidth, a.u32VirWidth) || !side_valid(a.u32PicHeight, a.u32VirHeight) ||
        !buffers_valid(a) || !in_range(venc_raw(a.enMirror), MIRROR_NONE, MIRROR_BOTH))
        return RK_ERR_VENC_ILLEGAL_PARAM;
    // GOP modes are accepted from VENC_GOPMODE_INIT up to one below VENC_GOPMODE_BUTT.
    if (!in_range(venc_raw(attr.stGopAttr.enGopMode), VENC_GOPMODE_INIT, VENC_GOPMODE_BUTT - 1))
        return RK_ERR_VENC_ILLEGAL_PARAM;
    return venc_rc_check(attr.stRcAttr, a.enType);
}

// Both the H.264 and H.265 VUI start with a video signal marked present, with an unspecified
// format and limited range.
VencSettings venc_default_settings(const VENC_CHN_ATTR_S &attr)
{
    VencSettings settings;
    settings.attr = attr;
    settings.h264_vui.stVuiVideoSignal = default_signal();
    settings.h265_vui.stVuiVideoSignal = default_signal();
    return settings;
}
