// H.265 with libx265, set up the way the H.264 backend sets up x264: one thread, no B
// pictures, no look-ahead, a fixed GOP, parameter sets before every IDR.

#include "venc_backend.h"
#include "venc_rc.h"
#include "venc_roi.h"

#include <x265.h>

#include <algorithm>
#include <cmath>

namespace {

// Constant-quality (CRF) level used for Avbr rate control; the bit rate still follows from it,
// capped by the peak set in apply_rate.
constexpr double kAvbrQuality = 28;
// Side in pixels of a quantisation group and of one ROI offset cell, so the offset grid is cols_
// by rows_ cells, e.g. 1920x1080 gives 120 by 68.
constexpr RK_U32 kBlock = 16;

void apply_rate(const VencRc &rc, x265_param *p)
{
    // stat_time is the number of seconds of bit rate the VBV buffer holds, because x265 takes
    // bitrate in kbit/s and vbvBufferSize in kbit; 0 counts as 1.
    const int window = static_cast<int>(rc.stat_time == 0 ? 1 : rc.stat_time);
    // The VBV cap never falls below the target, even when max_bit_rate is set lower or left at 0.
    const int peak = static_cast<int>(std::max(rc.max_bit_rate, rc.bit_rate));
    switch (rc.kind) {
    case VencRcKind::Cbr:
        p->rc.rateControlMode = X265_RC_ABR;
        p->rc.bitrate = static_cast<int>(rc.bit_rate);
        // Cap and target are equal, so with 2000 kbit/s and stat_time 3 the buffer is 6000 kbit.
        p->rc.vbvMaxBitrate = p->rc.bitrate;
        p->rc.vbvBufferSize = p->rc.bitrate * window;
        p->rc.bStrictCbr = 1;
        break;
    case VencRcKind::Vbr:
        p->rc.rateControlMode = X265_RC_ABR;
        p->rc.bitrate = static_cast<int>(rc.bit_rate);
        // Without a configured maximum the cap is one and a half times the target: 2000 gives
        // 3000.
        p->rc.vbvMaxBitrate = rc.max_bit_rate != 0 ? peak : p->rc.bitrate * 3 / 2;
        p->rc.vbvBufferSize = p->rc.vbvMaxBitrate * window;
        break;
    case VencRcKind::Avbr:
        p->rc.rateControlMode = X265_RC_CRF;
        p->rc.rfConstant = kAvbrQuality;
        p->rc.vbvMaxBitrate = peak;
        p->rc.vbvBufferSize = peak * window;
        break;
    case VencRcKind::FixQp:
        p->rc.rateControlMode = X265_RC_CQP;
        p->rc.qp = static_cast<int>(rc.qp_p);
        // x265 derives the I-frame QP from the P QP through ipFactor, and 6 QP steps double the
        // quantiser: qp_p 30 and qp_i 24 give 2^(6/6) = 2, I-frames at QP 24.
        p->rc.ipFactor = std::pow(2.0, (static_cast<double>(rc.qp_p) - rc.qp_i) / 6.0);
        // Same relation for B-frames; qp_b equal to qp_p gives a factor of 1.
        p->rc.pbFactor = std::pow(2.0, (static_cast<double>(rc.qp_b) - rc.qp_p) / 6.0);
        break;
    }
}

// Colour and aspect values are copied only when their present flags are set; otherwise the
// preset's values stay.
void apply_vui(const VENC_H265_VUI_S &vui, x265_param *p)
{
    const VENC_VUI_VIDEO_SIGNAL_S &signal = vui.stVuiVideoSignal;
    p->vui.bEnableVideoSignalTypePresentFlag = signal.video_signal_type_present_flag;
    p->vui.videoFormat = signal.video_format;
    p->vui.bEnableVideoFullRangeFlag = signal.video_full_range_flag;
    p->vui.bEnableColorDescriptionPresentFlag = signal.colour_description_present_flag;
    if (signal.colour_description_present_flag) {
        p->vui.colorPrimaries = signal.colour_primaries;
        p->vui.transferCharacteristics = signal.transfer_characteristics;
        p->vui.matrixCoeffs = signal.matrix_coefficients;
    }
    const VENC_VUI_ASPECT_RATIO_S &aspect = vui.stVuiAspectRatio;
    if (aspect.aspect_ratio_info_present_flag) {
        p->vui.aspectRatioIdc = aspect.aspect_ratio_idc;
        p->vui.sarWidth = aspect.sar_width;
        p->vui.sarHeight = aspect.sar_height;
    }
}

// The preset must come first, since every later assignment overrides it. The result is false when
// the preset is unknown or the final values do not fit the main profile.
bool make_param(const VencSettings &s, RK_U32 width, RK_U32 height, x265_param *p)
{
    if (x265_param_default_preset(p, "ultrafast", "zerolatency") < 0)
        return false;
    VencRc rc;
    venc_rc_read(s.attr.stRcAttr, &rc);
    p->logLevel = X265_LOG_NONE;
    p->frameNumThreads = 1;
    p->bEnableWavefront = 0;
    p->numaPools = "none"; // no thread pool: one core a channel
    p->lookaheadDepth = 0;
    p->bframes = 0;
    p->sourceWidth = static_cast<int>(width);
    p->sourceHeight = static_cast<int>(height);
    p->internalCsp = X265_CSP_I420;
    const VencFps fps = venc_stream_rate(s.param.stFrameRate, rc);
    p->fpsNum = fps.num;
    p->fpsDenom = fps.den;
    // Parameter sets are repeated with each keyframe, so a decoder can start at any IDR. Annex B
    // start codes let NAL units be joined into one byte string.
    p->bRepeatHeaders = 1;
    p->bAnnexB = 1;
    // Equal min and max keyframe intervals and no scene cut give an IDR exactly every GOP frames,
    // unless force_idr asks for one sooner.
    p->keyframeMax = static_cast<int>(venc_rc_gop(rc));
    p->keyframeMin = p->keyframeMax;
    p->scenecutThreshold = 0;
    p->rc.aqMode = X265_AQ_VARIANCE; // quantiser offsets (ROI) need it
    // One quant offset per 16x16 block, matching the cols_*rows_ grid that venc_roi_offsets fills.
    p->rc.qgSize = kBlock;
    p->cbQpOffset = s.h265_trans.cb_qp_offset;
    p->crQpOffset = s.h265_trans.cr_qp_offset;
    p->scalingLists = s.h265_trans.bScalingListEnabled ? "default" : "off";
    p->bIntraRefresh = s.intra_refresh.bRefreshEnable ? 1 : 0;
    apply_rate(rc, p);
    apply_vui(s.h265_vui, p);
    // Applied last, so the profile check sees the final values.
    return x265_param_apply_profile(p, "main") == 0;
}

VENC_REF_TYPE_E ref_type_of(int slice_type)
{
    if (slice_type == X265_TYPE_IDR)
        return BASE_IDRSLICE;
    if (IS_X265_TYPE_I(slice_type))
        return BASE_ISLICE;
    if (IS_X265_TYPE_B(slice_type))
        return BASE_BSLICE;
    return BASE_PSLICE_REFTOIDR;
}

class X265Backend : public VencBackend {
  public:
    // Width and height round up to whole blocks, e.g. 1080 rows give (1080+15)/16 = 68.
    X265Backend(const VencSettings &settings, x265_param *param, x265_encoder *encoder)
        : settings_(settings), param_(param), encoder_(encoder),
          cols_((static_cast<RK_U32>(param->sourceWidth) + kBlock - 1) / kBlock),
          rows_((static_cast<RK_U32>(param->sourceHeight) + kBlock - 1) / kBlock),
          in_(x265_picture_alloc()), out_(x265_picture_alloc())
    {
        x265_picture_init(param_, in_);
        x265_picture_init(param_, out_);
    }
    // The backend owns the pictures, encoder and param from venc_x265_open, and frees them in this
    // order.
    ~X265Backend() override
    {
        x265_picture_free(in_);
        x265_picture_free(out_);
        x265_encoder_close(encoder_);
        x265_param_free(param_);
    }

    bool encode(const VencPicture &picture, std::vector<VencAccessUnit> *units) override
    {
        for (int i = 0; i < 3; ++i) {
            in_->planes[i] = const_cast<RK_U8 *>(picture.plane[i]);
            in_->stride[i] = picture.stride[i];
        }
        in_->pts = static_cast<int64_t>(picture.pts);
        // AUTO leaves the slice type to the fixed GOP.
        in_->sliceType = picture.force_idr ? X265_TYPE_IDR : X265_TYPE_AUTO;
        // offsets_ is a member so the array outlives the encode call that reads it; the offsets
        // are based on the previous frame's QP, and null means no ROI for this frame.
        in_->quantOffsets = venc_roi_offsets(settings_, cols_, rows_, kBlock, last_qp_, &offsets_)
                                ? offsets_.data()
                                : nullptr;
        x265_nal *nals = nullptr;
        uint32_t nal_count = 0;
        // A negative result is an error and 0 means no picture came out; either way nothing is
        // appended.
        if (x265_encoder_encode(encoder_, &nals, &nal_count, in_, out_) <= 0 || nal_count == 0)
            return false;
        VencAccessUnit unit;
        // All NAL units of the picture, parameter sets included, form a single access unit.
        for (uint32_t i = 0; i < nal_count; ++i)
            unit.bytes.insert(unit.bytes.end(), nals[i].payload,
                              nals[i].payload + nals[i].sizeBytes);
        unit.pts = static_cast<RK_U64>(out_->pts);
        // The average frame QP is rounded to the nearest integer and clamped at 0: 27.6 gives 28.
        unit.qp = static_cast<RK_U32>(std::max(0.0, out_->frameData.qp + 0.5));
        unit.ref_type = ref_type_of(out_->sliceType);
        last_qp_ = static_cast<int>(unit.qp);
        units->push_back(std::move(unit));
        return true;
    }

  private:
    const VencSettings settings_;
    x265_param *const param_;
    x265_encoder *const encoder_;
    const RK_U32 cols_;
    const RK_U32 rows_;
    x265_picture *const in_;
    x265_picture *const out_;
    std::vector<float> offsets_;
    // Used for the ROI offsets of the first frame, before any real QP is known.
    int last_qp_ = 30;
};

} // namespace

// Null when the param, the settings or the encoder fail, with the param freed; on success the
// backend owns both the param and the encoder.
std::unique_ptr<VencBackend> venc_x265_open(const VencSettings &settings, RK_U32 width,
                                            RK_U32 height)
{
    x265_param *param = x265_param_alloc();
    if (param == nullptr)
        return nullptr;
    x265_encoder *encoder = nullptr;
    if (make_param(settings, width, height, param))
        encoder = x265_encoder_open(param);
    if (encoder == nullptr) {
        x265_param_free(param);
        return nullptr;
    }
    return std::make_unique<X265Backend>(settings, param, encoder);
}
