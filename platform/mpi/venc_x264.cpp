// H.264 with libx264: one picture in, one access unit out (no B pictures, no look-ahead,
// so nothing is held back), rate control and time stamps from the channel.

#include "venc_backend.h"
#include "venc_h264_timing.h"
#include "venc_rc.h"
#include "venc_roi.h"

#include <x264.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Rate control runs on the pictures' own time stamps (microseconds), so the bit rate is
// met per second of real time whatever rate the pictures come at. x264 would write that
// time base into the stream as its timing (a million frames a second to a player of the
// file, and HRD timing messages in the same ticks): the stream says the channel's frame
// rate instead, and carries no HRD timing that would contradict it.
constexpr int kTimebase = 1000000;
constexpr int kAvbrQuality = 23;
constexpr int kMbSide = 16;

const char *profile_name(RK_U32 profile)
{
    switch (profile) {
    case H264E_PROFILE_BASELINE:
        return "baseline";
    case H264E_PROFILE_MAIN:
        return "main";
    default:
        return "high";
    }
}

void apply_rate(const VencRc &rc, x264_param_t *p)
{
    const RK_U32 window = rc.stat_time == 0 ? 1 : rc.stat_time;
    switch (rc.kind) {
    case VencRcKind::Cbr:
        p->rc.i_rc_method = X264_RC_ABR;
        p->rc.i_bitrate = static_cast<int>(rc.bit_rate);
        p->rc.i_vbv_max_bitrate = static_cast<int>(rc.bit_rate);
        p->rc.i_vbv_buffer_size = static_cast<int>(rc.bit_rate * window);
        p->rc.b_filler = 1;
        break;
    case VencRcKind::Vbr: {
        const RK_U32 peak = rc.max_bit_rate != 0 ? rc.max_bit_rate : rc.bit_rate * 3 / 2;
        p->rc.i_rc_method = X264_RC_ABR;
        p->rc.i_bitrate = static_cast<int>(rc.bit_rate);
        p->rc.i_vbv_max_bitrate = static_cast<int>(std::max(peak, rc.bit_rate));
        p->rc.i_vbv_buffer_size = static_cast<int>(std::max(peak, rc.bit_rate) * window);
        break;
    }
    case VencRcKind::Avbr: {
        const RK_U32 cap = rc.max_bit_rate != 0 ? rc.max_bit_rate : rc.bit_rate;
        p->rc.i_rc_method = X264_RC_CRF;
        p->rc.f_rf_constant = kAvbrQuality;
        p->rc.i_vbv_max_bitrate = static_cast<int>(cap);
        p->rc.i_vbv_buffer_size = static_cast<int>(cap * window);
        break;
    }
    case VencRcKind::FixQp:
        p->rc.i_rc_method = X264_RC_CQP;
        p->rc.i_qp_constant = static_cast<int>(rc.qp_p);
        // x264 derives the I and B QPs from the P QP through these ratios.
        p->rc.f_ip_factor = std::pow(2.0f, (static_cast<float>(rc.qp_p) - rc.qp_i) / 6.0f);
        p->rc.f_pb_factor = std::pow(2.0f, (static_cast<float>(rc.qp_b) - rc.qp_p) / 6.0f);
        break;
    }
}

void apply_gop(const VencSettings &s, const VencRc &rc, x264_param_t *p)
{
    // A fixed GOP, as the hardware keeps it: no extra IDR on a scene cut.
    p->i_keyint_max = static_cast<int>(venc_rc_gop(rc));
    p->i_keyint_min = p->i_keyint_max;
    p->i_scenecut_threshold = 0;
    const VENC_INTRA_REFRESH_S &refresh = s.intra_refresh;
    if (refresh.bRefreshEnable) {
        p->b_intra_refresh = 1;
        const int columns = (p->i_width + kMbSide - 1) / kMbSide;
        if (refresh.u32RefreshNum > 0)
            p->i_keyint_max = std::max(2, (columns + static_cast<int>(refresh.u32RefreshNum) - 1) /
                                              static_cast<int>(refresh.u32RefreshNum));
    }
}

void apply_vui(const VENC_H264_VUI_S &vui, x264_param_t *p)
{
    const VENC_VUI_VIDEO_SIGNAL_S &signal = vui.stVuiVideoSignal;
    if (signal.video_signal_type_present_flag) {
        p->vui.i_vidformat = signal.video_format;
        p->vui.b_fullrange = signal.video_full_range_flag != 0;
    }
    if (signal.video_signal_type_present_flag && signal.colour_description_present_flag) {
        p->vui.i_colorprim = signal.colour_primaries;
        p->vui.i_transfer = signal.transfer_characteristics;
        p->vui.i_colmatrix = signal.matrix_coefficients;
    }
    const VENC_VUI_ASPECT_RATIO_S &aspect = vui.stVuiAspectRatio;
    if (aspect.aspect_ratio_info_present_flag && aspect.sar_width && aspect.sar_height) {
        p->vui.i_sar_width = aspect.sar_width;
        p->vui.i_sar_height = aspect.sar_height;
    }
}

void apply_trans(const VENC_H264_TRANS_S &trans, x264_param_t *p)
{
    p->analyse.i_chroma_qp_offset = trans.chroma_qp_index_offset;
    if (!trans.bScalingListValid)
        return;
    p->i_cqm_preset = X264_CQM_CUSTOM;
    std::memcpy(p->cqm_8iy, trans.IntraScalingList8X8, sizeof(p->cqm_8iy));
    std::memcpy(p->cqm_8py, trans.InterScalingList8X8, sizeof(p->cqm_8py));
    std::memcpy(p->cqm_8ic, trans.IntraScalingList8X8, sizeof(p->cqm_8ic));
    std::memcpy(p->cqm_8pc, trans.InterScalingList8X8, sizeof(p->cqm_8pc));
}

bool make_param(const VencSettings &s, RK_U32 width, RK_U32 height, x264_param_t *p)
{
    // veryfast keeps CABAC and the 8x8 transform, so profile 100 really is High;
    // zerolatency drops B pictures and look-ahead, so each picture comes out at once.
    if (x264_param_default_preset(p, "veryfast", "zerolatency") < 0)
        return false;
    VencRc rc;
    venc_rc_read(s.attr.stRcAttr, &rc);
    p->i_threads = 1; // one core a channel
    p->b_sliced_threads = 0;
    p->i_log_level = X264_LOG_NONE;
    p->i_width = static_cast<int>(width);
    p->i_height = static_cast<int>(height);
    p->i_csp = X264_CSP_I420;
    const VencFps fps = venc_stream_rate(s.param.stFrameRate, rc);
    p->i_fps_num = fps.num;
    p->i_fps_den = fps.den;
    p->b_vfr_input = 1;
    p->i_timebase_num = 1;
    p->i_timebase_den = kTimebase;
    p->b_repeat_headers = 1;
    p->b_annexb = 1;
    p->i_level_idc = s.attr.stVencAttr.stAttrH264e.u32Level != 0
                         ? static_cast<int>(s.attr.stVencAttr.stAttrH264e.u32Level)
                         : -1;
    apply_rate(rc, p);
    apply_gop(s, rc, p);
    apply_vui(s.h264_vui, p);
    apply_trans(s.h264_trans, p);
    return x264_param_apply_profile(p, profile_name(s.attr.stVencAttr.u32Profile)) == 0;
}

class X264Backend : public VencBackend {
  public:
    X264Backend(const VencSettings &settings, x264_t *encoder, RK_U32 width, RK_U32 height,
                const VencFps &fps, int start_qp)
        : settings_(settings), encoder_(encoder), fps_(fps),
          mb_cols_((width + kMbSide - 1) / kMbSide), mb_rows_((height + kMbSide - 1) / kMbSide),
          last_qp_(start_qp)
    {}
    ~X264Backend() override { x264_encoder_close(encoder_); }

    bool encode(const VencPicture &picture, std::vector<VencAccessUnit> *units) override
    {
        x264_picture_t in;
        x264_picture_init(&in);
        in.img.i_csp = picture.nv12 ? X264_CSP_NV12 : X264_CSP_I420;
        in.img.i_plane = picture.nv12 ? 2 : 3;
        for (int i = 0; i < in.img.i_plane; ++i) {
            in.img.plane[i] = const_cast<RK_U8 *>(picture.plane[i]);
            in.img.i_stride[i] = picture.stride[i];
        }
        in.i_pts = static_cast<int64_t>(picture.pts);
        if (in.i_pts <= last_pts_)
            in.i_pts = last_pts_ + 1; // x264 needs rising time stamps
        last_pts_ = in.i_pts;
        if (picture.force_idr)
            in.i_type = X264_TYPE_IDR;
        in.prop.quant_offsets = roi_offsets();
        return take(&in, units);
    }

    // x264 keeps its pictures as NV12 inside: an NV12 picture saves it a conversion.
    bool takes_nv12() const override { return true; }

    void flush(std::vector<VencAccessUnit> *units) override
    {
        while (x264_encoder_delayed_frames(encoder_) > 0)
            if (!take(nullptr, units))
                return;
    }

  private:
    // One call of the encoder; what it gives out goes to *units.
    bool take(x264_picture_t *in, std::vector<VencAccessUnit> *units)
    {
        x264_nal_t *nals = nullptr;
        int nal_count = 0;
        x264_picture_t out;
        const int bytes = x264_encoder_encode(encoder_, &nals, &nal_count, in, &out);
        if (bytes < 0)
            return false;
        if (bytes == 0)
            return true;
        VencAccessUnit unit;
        // x264 lays the payloads of one call back to back.
        unit.bytes.assign(nals[0].p_payload, nals[0].p_payload + bytes);
        h264_set_frame_rate(&unit.bytes, fps_.num, fps_.den);
        unit.pts = static_cast<RK_U64>(out.i_pts);
        unit.qp = static_cast<RK_U32>(std::max(out.i_qpplus1 - 1, 0));
        unit.ref_type = ref_type_of(out);
        last_qp_ = static_cast<int>(unit.qp);
        units->push_back(std::move(unit));
        return true;
    }

    static VENC_REF_TYPE_E ref_type_of(const x264_picture_t &out)
    {
        if (out.i_type == X264_TYPE_IDR)
            return BASE_IDRSLICE;
        if (IS_X264_TYPE_I(out.i_type))
            return BASE_ISLICE;
        if (IS_X264_TYPE_B(out.i_type))
            return BASE_BSLICE;
        return BASE_PSLICE_REFTOIDR;
    }

    // x264 only moves QPs, so an absolute QP becomes the move from the last picture's.
    float *roi_offsets()
    {
        return venc_roi_offsets(settings_, mb_cols_, mb_rows_, kMbSide, last_qp_, &offsets_)
                   ? offsets_.data()
                   : nullptr;
    }

    const VencSettings settings_;
    x264_t *const encoder_;
    const VencFps fps_;
    const RK_U32 mb_cols_;
    const RK_U32 mb_rows_;
    std::vector<float> offsets_;
    int64_t last_pts_ = -1;
    int last_qp_;
};

} // namespace

std::unique_ptr<VencBackend> venc_x264_open(const VencSettings &settings, RK_U32 width,
                                            RK_U32 height)
{
    x264_param_t param;
    if (!make_param(settings, width, height, &param))
        return nullptr;
    x264_t *encoder = x264_encoder_open(&param);
    if (encoder == nullptr)
        return nullptr;
    const int start_qp = param.rc.i_rc_method == X264_RC_CQP ? param.rc.i_qp_constant : 26;
    const VencFps fps{param.i_fps_num, param.i_fps_den};
    return std::make_unique<X264Backend>(settings, encoder, width, height, fps, start_qp);
}
