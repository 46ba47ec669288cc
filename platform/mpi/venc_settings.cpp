// Encoder settings calls: codec tools, VUI, JPEG tables, regions of interest and the
// strategies that are kept only.

#include "mpi_errno.h"
#include "venc_enum.h"
#include "venc_internal.h"

namespace {

// The bounds the setters share: QP deltas and ROI QPs within ±51, chroma offsets within ±12, a
// JPEG Q factor of at most 99, and a VUI video_format of at most 5.
constexpr RK_S32 kMaxQp = 51;
constexpr RK_S32 kMaxChromaOffset = 12;
constexpr RK_U32 kMaxQfactor = 99;
constexpr RK_U8 kMaxVideoFormat = 5;

bool in_range(RK_S64 v, RK_S64 lo, RK_S64 hi)
{
    return v >= lo && v <= hi;
}

// Regions of interest and the strategy setters accept only H.264 and H.265 channels.
bool is_video(const VencSettings &s)
{
    return venc_is(s, RK_VIDEO_ID_AVC) || venc_is(s, RK_VIDEO_ID_HEVC);
}

// The H.265 VUI setter passes its record here too; each flag must be 0 or 1.
bool vui_valid(const VENC_H264_VUI_S &vui)
{
    const VENC_VUI_VIDEO_SIGNAL_S &s = vui.stVuiVideoSignal;
    return s.video_signal_type_present_flag <= 1 && s.video_full_range_flag <= 1 &&
           s.colour_description_present_flag <= 1 && s.video_format <= kMaxVideoFormat &&
           vui.stVuiAspectRatio.aspect_ratio_info_present_flag <= 1;
}

// The index is checked first because SetRoiAttr uses it to index s.roi. A disabled region passes
// with any QP and rect, so it can be stored to switch a slot off. An enabled region needs an
// absolute QP of 0..51 or a relative one of -51..51, a non-negative corner and a non-empty size.
bool roi_valid(const VENC_ROI_ATTR_S &roi)
{
    if (roi.u32Index >= VENC_MAX_ROI_NUM || !venc_flag_ok(roi.bEnable) ||
        !venc_flag_ok(roi.bAbsQp) || !venc_flag_ok(roi.bIntra))
        return false;
    if (!roi.bEnable)
        return true;
    const bool qp_ok =
        roi.bAbsQp ? in_range(roi.s32Qp, 0, kMaxQp) : in_range(roi.s32Qp, -kMaxQp, kMaxQp);
    return qp_ok && roi.stRect.s32X >= 0 && roi.stRect.s32Y >= 0 && roi.stRect.u32Width > 0 &&
           roi.stRect.u32Height > 0;
}

// A setter for one settings record `member` of channels of the codecs `fits` accepts,
// with `valid` checking the record.
template <class T>
RK_S32 store(VencSettings &s, const T &value, T VencSettings::*member,
             bool (*fits)(const VencSettings &), bool valid)
{
    // The codec check comes before the value check, so a channel of the wrong codec gets
    // NOT_SUPPORT even with bad values; a null fits accepts every codec.
    if (fits != nullptr && !fits(s))
        return RK_ERR_VENC_NOT_SUPPORT;
    if (!valid)
        return RK_ERR_VENC_ILLEGAL_PARAM;
    // Nothing is written unless both checks pass, so a refused call keeps the old record.
    s.*member = value;
    return RK_SUCCESS;
}

// The getter side of store; fits is always called, so every caller must pass one.
template <class T>
RK_S32 fetch(const VencSettings &s, T *out, T VencSettings::*member,
             bool (*fits)(const VencSettings &))
{
    if (!fits(s))
        return RK_ERR_VENC_NOT_SUPPORT;
    *out = s.*member;
    return RK_SUCCESS;
}

bool is_h264(const VencSettings &s)
{
    return venc_is(s, RK_VIDEO_ID_AVC);
}

bool is_h265(const VencSettings &s)
{
    return venc_is(s, RK_VIDEO_ID_HEVC);
}

bool is_jpeg(const VencSettings &s)
{
    return venc_is(s, RK_VIDEO_ID_JPEG);
}

bool is_mjpeg(const VencSettings &s)
{
    return venc_is(s, RK_VIDEO_ID_MJPEG);
}

} // namespace

extern "C" RK_S32 RK_MPI_VENC_GetH264Trans(VENC_CHN chn, VENC_H264_TRANS_S *trans)
{
    return venc_read("RK_MPI_VENC_GetH264Trans", chn, trans, [](const VencSettings &s, auto *out) {
        // On a channel that is not H.264, fetch returns NOT_SUPPORT and *out is not written.
        return fetch(s, out, &VencSettings::h264_trans, is_h264);
    });
}

extern "C" RK_S32 RK_MPI_VENC_SetH264Trans(VENC_CHN chn, const VENC_H264_TRANS_S *trans)
{
    return venc_apply("RK_MPI_VENC_SetH264Trans", chn, trans, [](VencSettings &s, const auto &t) {
        // The intra and inter transform modes accept 0, 1 or 2, and the chroma offset accepts
        // -12..12.
        const bool valid =
            in_range(t.chroma_qp_index_offset, -kMaxChromaOffset, kMaxChromaOffset) &&
            t.u32IntraTransMode <= 2 && t.u32InterTransMode <= 2 &&
            venc_flag_ok(t.bScalingListValid);
        return store(s, t, &VencSettings::h264_trans, is_h264, valid);
    });
}

extern "C" RK_S32 RK_MPI_VENC_GetH265Trans(VENC_CHN chn, VENC_H265_TRANS_S *trans)
{
    return venc_read("RK_MPI_VENC_GetH265Trans", chn, trans, [](const VencSettings &s, auto *out) {
        return fetch(s, out, &VencSettings::h265_trans, is_h265);
    });
}

extern "C" RK_S32 RK_MPI_VENC_SetH265Trans(VENC_CHN chn, const VENC_H265_TRANS_S *trans)
{
    return venc_apply("RK_MPI_VENC_SetH265Trans", chn, trans, [](VencSettings &s, const auto &t) {
        // Each chroma offset must lie within -12..12 on its own.
        const bool valid = in_range(t.cb_qp_offset, -kMaxChromaOffset, kMaxChromaOffset) &&
                           in_range(t.cr_qp_offset, -kMaxChromaOffset, kMaxChromaOffset) &&
                           venc_flag_ok(t.bScalingListEnabled);
        return store(s, t, &VencSettings::h265_trans, is_h265, valid);
    });
}

extern "C" RK_S32 RK_MPI_VENC_GetH264Vui(VENC_CHN chn, VENC_H264_VUI_S *vui)
{
    return venc_read("RK_MPI_VENC_GetH264Vui", chn, vui, [](const VencSettings &s, auto *out) {
        return fetch(s, out, &VencSettings::h264_vui, is_h264);
    });
}

extern "C" RK_S32 RK_MPI_VENC_SetH264Vui(VENC_CHN chn, const VENC_H264_VUI_S *vui)
{
    return venc_apply("RK_MPI_VENC_SetH264Vui", chn, vui, [](VencSettings &s, const auto &v) {
        return store(s, v, &VencSettings::h264_vui, is_h264, vui_valid(v));
    });
}

extern "C" RK_S32 RK_MPI_VENC_GetH265Vui(VENC_CHN chn, VENC_H265_VUI_S *vui)
{
    return venc_read("RK_MPI_VENC_GetH265Vui", chn, vui, [](const VencSettings &s, auto *out) {
        return fetch(s, out, &VencSettings::h265_vui, is_h265);
    });
}

extern "C" RK_S32 RK_MPI_VENC_SetH265Vui(VENC_CHN chn, const VENC_H265_VUI_S *vui)
{
    return venc_apply("RK_MPI_VENC_SetH265Vui", chn, vui, [](VencSettings &s, const auto &v) {
        return store(s, v, &VencSettings::h265_vui, is_h265, vui_valid(v));
    });
}

extern "C" RK_S32 RK_MPI_VENC_SetJpegParam(VENC_CHN chn, const VENC_JPEG_PARAM_S *param)
{
    return venc_apply("RK_MPI_VENC_SetJpegParam", chn, param, [](VencSettings &s, const auto &p) {
        // Only the Q factor is checked, with values above 99 refused; the other members are stored
        // as given.
        return store(s, p, &VencSettings::jpeg, is_jpeg, p.u32Qfactor <= kMaxQfactor);
    });
}

extern "C" RK_S32 RK_MPI_VENC_SetMjpegParam(VENC_CHN chn, const VENC_MJPEG_PARAM_S *param)
{
    return venc_apply("RK_MPI_VENC_SetMjpegParam", chn, param, [](VencSettings &s, const auto &p) {
        // Always valid: only the codec is checked.
        return store(s, p, &VencSettings::mjpeg, is_mjpeg, true);
    });
}

extern "C" RK_S32 RK_MPI_VENC_SetRoiAttr(VENC_CHN chn, const VENC_ROI_ATTR_S *roi)
{
    return venc_apply("RK_MPI_VENC_SetRoiAttr", chn, roi, [](VencSettings &s, const auto &r) {
        // The codec is checked before the record, so a JPEG channel gets NOT_SUPPORT whatever the
        // values; the record then replaces the slot its own u32Index names.
        if (!is_video(s))
            return RK_ERR_VENC_NOT_SUPPORT;
        if (!roi_valid(r))
            return RK_ERR_VENC_ILLEGAL_PARAM;
        s.roi[r.u32Index] = r;
        return RK_SUCCESS;
    });
}

extern "C" RK_S32 RK_MPI_VENC_SetIntraRefresh(VENC_CHN chn, const VENC_INTRA_REFRESH_S *refresh)
{
    return venc_apply(
        "RK_MPI_VENC_SetIntraRefresh", chn, refresh, [](VencSettings &s, const auto &r) {
            const bool valid =
                venc_flag_ok(r.bRefreshEnable) &&
                in_range(venc_raw(r.enIntraRefreshMode), INTRA_REFRESH_ROW, INTRA_REFRESH_BUTT - 1);
            return store(s, r, &VencSettings::intra_refresh, is_video, valid);
        });
}

extern "C" RK_S32 RK_MPI_VENC_EnableMotionDeblur(VENC_CHN chn, RK_BOOL enable)
{
    return venc_apply(
        "RK_MPI_VENC_EnableMotionDeblur", chn, &enable, [](VencSettings &s, const RK_BOOL &e) {
            return store(s, e, &VencSettings::motion_deblur, is_video, venc_flag_ok(e));
        });
}

extern "C" RK_S32 RK_MPI_VENC_SetChnRefBufShareAttr(VENC_CHN chn,
                                                    const VENC_CHN_REF_BUF_SHARE_S *share)
{
    return venc_apply(
        "RK_MPI_VENC_SetChnRefBufShareAttr", chn, share, [](VencSettings &s, const auto &v) {
            // The only setter here with no codec check, so channels of every codec accept it.
            return store(s, v, &VencSettings::ref_buf_share, nullptr, venc_flag_ok(v.bEnable));
        });
}

extern "C" RK_S32 RK_MPI_VENC_SetSuperFrameStrategy(VENC_CHN chn, const VENC_SUPERFRAME_CFG_S *cfg)
{
    return venc_apply(
        "RK_MPI_VENC_SetSuperFrameStrategy", chn, cfg, [](VencSettings &s, const auto &c) {
            const bool valid =
                in_range(venc_raw(c.enSuperFrmMode), SUPERFRM_NONE, SUPERFRM_BUTT - 1) &&
                in_range(venc_raw(c.enRcPriority), 0, VENC_RC_PRIORITY_BUTT - 1);
            return store(s, c, &VencSettings::super_frame, is_video, valid);
        });
}

extern "C" RK_S32 RK_MPI_VENC_SetHierarchicalQp(VENC_CHN chn, const VENC_HIERARCHICAL_QP_S *qp)
{
    return venc_apply("RK_MPI_VENC_SetHierarchicalQp", chn, qp, [](VencSettings &s, const auto &q) {
        bool valid = venc_flag_ok(q.bHierarchicalQpEn);
        // Every delta is checked, and a single one outside -51..51 refuses the whole record.
        for (RK_S32 delta : q.s32HierarchicalQpDelta)
            valid = valid && in_range(delta, -kMaxQp, kMaxQp);
        return store(s, q, &VencSettings::hier_qp, is_video, valid);
    });
}

extern "C" RK_S32 RK_MPI_VENC_SetFrameLostStrategy(VENC_CHN chn, const VENC_FRAMELOST_S *lost)
{
    return venc_apply("RK_MPI_VENC_SetFrameLostStrategy", chn, lost,
                      [](VencSettings &s, const auto &l) {
                          const bool valid =
                              venc_flag_ok(l.bFrmLostOpen) &&
                              in_range(venc_raw(l.enFrmLostMode), FRMLOST_NORMAL, FRMLOST_BUTT - 1);
                          return store(s, l, &VencSettings::frame_lost, is_video, valid);
                      });
}
