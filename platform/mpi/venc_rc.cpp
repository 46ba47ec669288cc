// Rate-control records: one table of the modes, and the checks of their values.

#include "venc_rc.h"

#include "mpi_errno.h"
#include "venc_enum.h"

namespace {

// The GOP venc_rc_gop gives for a record whose gop is 0, as it always is for the MJPEG modes,
// whose readers never set it.
constexpr RK_U32 kDefaultGop = 60;
constexpr RK_U32 kMaxBitRate = 800000; // kbit/s
constexpr RK_U32 kMaxQp = 51;
constexpr RK_U32 kMaxQfactor = 99;
// The rate venc_stream_rate falls back to when neither the frame-rate control nor the record gives
// one; the denominator then stays VencFps's default of 1.
constexpr RK_U32 kSensorFps = 30;

// Every mode's record has these two members, so each reader starts by copying them.
template <class R> void read_rates(const R &r, VencRc *out)
{
    out->fps_num = r.fr32DstFrameRateNum;
    out->fps_den = r.fr32DstFrameRateDen;
}

// CBR has a single rate, so max_bit_rate repeats bit_rate, and values_valid checks both against
// kMaxBitRate.
template <class R> void read_cbr(const R &r, VencRc *out)
{
    read_rates(r, out);
    out->bit_rate = r.u32BitRate;
    out->max_bit_rate = r.u32BitRate;
    out->stat_time = r.u32StatTime;
}

template <class R> void read_vbr(const R &r, VencRc *out)
{
    read_rates(r, out);
    out->bit_rate = r.u32BitRate;
    out->max_bit_rate = r.u32MaxBitRate;
    out->stat_time = r.u32StatTime;
}

// The H.264 and H.265 fixed-QP rows both use this reader.
void read_fixqp(const VENC_H264_FIXQP_S &r, VencRc *out)
{
    read_rates(r, out);
    out->gop = r.u32Gop;
    out->qp_i = r.u32IQp;
    out->qp_p = r.u32PQp;
    out->qp_b = r.u32BQp;
}

// Ties a mode to the codec family it belongs to, its kind, and the reader that flattens its union
// member into VencRc.
struct ModeRow {
    VENC_RC_MODE_E mode;
    RK_CODEC_ID_E codec;
    VencRcKind kind;
    void (*read)(const VENC_RC_ATTR_S &rc, VencRc *out);
};

const ModeRow kModes[] = {
    {VENC_RC_MODE_H264CBR, RK_VIDEO_ID_AVC, VencRcKind::Cbr,
     [](const VENC_RC_ATTR_S &rc, VencRc *o) {
         // The comma operator runs read_cbr and then sets gop; the MJPEG rows have no GOP member
         // and leave gop at 0.
         read_cbr(rc.stH264Cbr, o), o->gop = rc.stH264Cbr.u32Gop;
     }},
    {VENC_RC_MODE_H264VBR, RK_VIDEO_ID_AVC, VencRcKind::Vbr,
     [](const VENC_RC_ATTR_S &rc, VencRc *o) {
         read_vbr(rc.stH264Vbr, o), o->gop = rc.stH264Vbr.u32Gop;
     }},
    {VENC_RC_MODE_H264AVBR, RK_VIDEO_ID_AVC, VencRcKind::Avbr,
     [](const VENC_RC_ATTR_S &rc, VencRc *o) {
         read_vbr(rc.stH264Avbr, o), o->gop = rc.stH264Avbr.u32Gop;
     }},
    {VENC_RC_MODE_H264FIXQP, RK_VIDEO_ID_AVC, VencRcKind::FixQp,
     [](const VENC_RC_ATTR_S &rc, VencRc *o) { read_fixqp(rc.stH264FixQp, o); }},
    {VENC_RC_MODE_MJPEGCBR, RK_VIDEO_ID_MJPEG, VencRcKind::Cbr,
     [](const VENC_RC_ATTR_S &rc, VencRc *o) { read_cbr(rc.stMjpegCbr, o); }},
    {VENC_RC_MODE_MJPEGVBR, RK_VIDEO_ID_MJPEG, VencRcKind::Vbr,
     [](const VENC_RC_ATTR_S &rc, VencRc *o) { read_vbr(rc.stMjpegVbr, o); }},
    {VENC_RC_MODE_MJPEGFIXQP, RK_VIDEO_ID_MJPEG, VencRcKind::FixQp,
     [](const VENC_RC_ATTR_S &rc, VencRc *o) {
         // MJPEG fixed QP has one Q factor, kept in qp_i; qp_p and qp_b stay 0.
         read_rates(rc.stMjpegFixQp, o);
         o->qp_i = rc.stMjpegFixQp.u32Qfactor;
     }},
    {VENC_RC_MODE_H265CBR, RK_VIDEO_ID_HEVC, VencRcKind::Cbr,
     [](const VENC_RC_ATTR_S &rc, VencRc *o) {
         read_cbr(rc.stH265Cbr, o), o->gop = rc.stH265Cbr.u32Gop;
     }},
    {VENC_RC_MODE_H265VBR, RK_VIDEO_ID_HEVC, VencRcKind::Vbr,
     [](const VENC_RC_ATTR_S &rc, VencRc *o) {
         read_vbr(rc.stH265Vbr, o), o->gop = rc.stH265Vbr.u32Gop;
     }},
    {VENC_RC_MODE_H265AVBR, RK_VIDEO_ID_HEVC, VencRcKind::Avbr,
     [](const VENC_RC_ATTR_S &rc, VencRc *o) {
         read_vbr(rc.stH265Avbr, o), o->gop = rc.stH265Avbr.u32Gop;
     }},
    {VENC_RC_MODE_H265FIXQP, RK_VIDEO_ID_HEVC, VencRcKind::FixQp,
     [](const VENC_RC_ATTR_S &rc, VencRc *o) { read_fixqp(rc.stH265FixQp, o); }},
};

// Searches the table in order; a mode that is not in it gives nullptr, which venc_rc_read turns
// into false.
const ModeRow *find_mode(long long mode)
{
    for (const ModeRow &row : kModes)
        if (row.mode == mode)
            return &row;
    return nullptr;
}

// Both members 0 means the pictures' own rate, and both non-zero means a planned rate; a half-set
// pair is refused. For example, 30/0 fails, while 0/0 and 30/1 pass.
bool rates_valid(const VencRc &rc)
{
    return (rc.fps_num == 0) == (rc.fps_den == 0);
}

bool values_valid(const VencRc &rc)
{
    switch (rc.kind) {
    case VencRcKind::FixQp:
        if (rc.codec == RK_VIDEO_ID_MJPEG)
            return rc.qp_i >= 1 && rc.qp_i <= kMaxQfactor;
        return rc.qp_i <= kMaxQp && rc.qp_p <= kMaxQp && rc.qp_b <= kMaxQp;
    default:
        return rc.bit_rate >= 1 && rc.bit_rate <= kMaxBitRate && rc.max_bit_rate <= kMaxBitRate;
    }
}

} // namespace

// *out is reset before the read so that members the mode lacks are 0; on false *out is left
// untouched.
bool venc_rc_read(const VENC_RC_ATTR_S &rc, VencRc *out)
{
    const ModeRow *row = find_mode(venc_raw(rc.enRcMode));
    if (row == nullptr)
        return false;
    *out = VencRc{};
    out->kind = row->kind;
    out->codec = row->codec;
    row->read(rc, out);
    return true;
}

RK_S32 venc_rc_check(const VENC_RC_ATTR_S &rc, RK_CODEC_ID_E codec)
{
    VencRc flat;
    if (!venc_rc_read(rc, &flat))
        return RK_ERR_VENC_ILLEGAL_PARAM;
    // JPEG channels share the MJPEG modes, so JPEG is mapped to the MJPEG family before the
    // comparison; an H265CBR record on an AVC channel fails here.
    const RK_CODEC_ID_E family = codec == RK_VIDEO_ID_JPEG ? RK_VIDEO_ID_MJPEG : codec;
    if (flat.codec != family)
        return RK_ERR_VENC_ILLEGAL_PARAM;
    if (!rates_valid(flat) || !values_valid(flat))
        return RK_ERR_VENC_ILLEGAL_PARAM;
    return RK_SUCCESS;
}

RK_U32 venc_rc_gop(const VencRc &rc)
{
    return rc.gop == 0 ? kDefaultGop : rc.gop;
}

// bEnable alone is not enough: all four rates must be positive, or venc_stream_rate ignores the
// control.
bool venc_rate_control_on(const VENC_FRAME_RATE_S &control)
{
    return control.bEnable && control.s32SrcFrmRateNum > 0 && control.s32SrcFrmRateDen > 0 &&
           control.s32DstFrmRateNum > 0 && control.s32DstFrmRateDen > 0;
}

// The two rates are compared as cross-multiplied fractions in 64 bits, with no division. With src
// 30/1 and dst 15/1 the products are 30 and 15, dst is lower, and 15/1 is used. With dst 60/1 dst
// is not lower, so 30/1 is kept.
VencFps venc_stream_rate(const VENC_FRAME_RATE_S &control, const VencRc &rc)
{
    VencFps fps;
    if (venc_rate_control_on(control)) {
        const RK_U64 src = static_cast<RK_U64>(control.s32SrcFrmRateNum) *
                           static_cast<RK_U32>(control.s32DstFrmRateDen);
        const RK_U64 dst = static_cast<RK_U64>(control.s32DstFrmRateNum) *
                           static_cast<RK_U32>(control.s32SrcFrmRateDen);
        const bool drops = dst < src;
        fps.num = static_cast<RK_U32>(drops ? control.s32DstFrmRateNum : control.s32SrcFrmRateNum);
        fps.den = static_cast<RK_U32>(drops ? control.s32DstFrmRateDen : control.s32SrcFrmRateDen);
    } else if (rc.fps_num != 0) {
        fps.num = rc.fps_num;
        fps.den = rc.fps_den;
    } else {
        fps.num = kSensorFps;
    }
    return fps;
}
