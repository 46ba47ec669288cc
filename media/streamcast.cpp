// Encoder channel over the media framework's VENC.

#include "streamcast.h"

#include <cstring>

namespace {

constexpr RK_U32 kMaxBufSize = 0x10000000; // 256 MiB
constexpr RK_U32 kDefaultGop = 60;
constexpr RK_U32 kProfileHigh = 100;
constexpr RK_U32 kCodecH264 = 8;
constexpr RK_U32 kCodecMjpeg = 9;
constexpr RK_U32 kCodecH265 = 12;
constexpr RK_U32 kCodecJpeg = 15;
constexpr RK_S32 kFrameRate = 25;
constexpr RK_U32 kJpegQfactor = 77;
constexpr RK_U32 kRoiQpBase = 42;
constexpr RK_U32 kRoiStep = 16;

// Writes the GOP length into the member of the rate-control union that matches enRcMode, so
// enRcMode must be set first; fixed-QP and MJPEG modes have no GOP member here and get
// RK_ERR_VENC_NOT_SUPPORT with the attribute untouched.
RK_S32 VENC_SET_GopSize(VENC_RC_ATTR_S *rc, RK_U32 gop)
{
    switch (rc->enRcMode) {
    case VENC_RC_MODE_H264CBR:
        rc->stH264Cbr.u32Gop = gop;
        return 0;
    case VENC_RC_MODE_H264VBR:
        rc->stH264Vbr.u32Gop = gop;
        return 0;
    case VENC_RC_MODE_H264AVBR:
        rc->stH264Avbr.u32Gop = gop;
        return 0;
    case VENC_RC_MODE_H265CBR:
        rc->stH265Cbr.u32Gop = gop;
        return 0;
    case VENC_RC_MODE_H265VBR:
        rc->stH265Vbr.u32Gop = gop;
        return 0;
    case VENC_RC_MODE_H265AVBR:
        rc->stH265Avbr.u32Gop = gop;
        return 0;
    default:
        return RK_ERR_VENC_NOT_SUPPORT;
    }
}

// Same dispatch for the bit rate: CBR, VBR and AVBR for H.264 and H.265, plus MJPEG CBR and VBR;
// any other mode, fixed-QP included, is left alone and reported as not supported.
RK_S32 VENC_SET_BitRate(VENC_RC_ATTR_S *rc, RK_U32 kbps)
{
    switch (rc->enRcMode) {
    case VENC_RC_MODE_H264CBR:
        rc->stH264Cbr.u32BitRate = kbps;
        return 0;
    case VENC_RC_MODE_H264VBR:
        rc->stH264Vbr.u32BitRate = kbps;
        return 0;
    case VENC_RC_MODE_H264AVBR:
        rc->stH264Avbr.u32BitRate = kbps;
        return 0;
    case VENC_RC_MODE_MJPEGCBR:
        rc->stMjpegCbr.u32BitRate = kbps;
        return 0;
    case VENC_RC_MODE_MJPEGVBR:
        rc->stMjpegVbr.u32BitRate = kbps;
        return 0;
    case VENC_RC_MODE_H265CBR:
        rc->stH265Cbr.u32BitRate = kbps;
        return 0;
    case VENC_RC_MODE_H265VBR:
        rc->stH265Vbr.u32BitRate = kbps;
        return 0;
    case VENC_RC_MODE_H265AVBR:
        rc->stH265Avbr.u32BitRate = kbps;
        return 0;
    default:
        return RK_ERR_VENC_NOT_SUPPORT;
    }
}

RK_S32 VENC_SET_FixQp(VENC_RC_ATTR_S *rc, RK_U32 i_qp, RK_U32 p_qp, RK_U32 b_qp)
{
    switch (rc->enRcMode) {
    case VENC_RC_MODE_H264FIXQP:
        rc->stH264FixQp.u32IQp = i_qp;
        rc->stH264FixQp.u32PQp = p_qp;
        rc->stH264FixQp.u32BQp = b_qp;
        return 0;
    case VENC_RC_MODE_H265FIXQP:
        rc->stH265FixQp.u32IQp = i_qp;
        rc->stH265FixQp.u32PQp = p_qp;
        rc->stH265FixQp.u32BQp = b_qp;
        return 0;
    case VENC_RC_MODE_MJPEGFIXQP:
        rc->stMjpegFixQp.u32Qfactor = i_qp;
        return 0;
    default:
        return RK_ERR_VENC_NOT_SUPPORT;
    }
}

// The channel attribute of creation steps 2 and 3.
VENC_CHN_ATTR_S venc_chn_attr(const VENC_CTX_S &venc)
{
    VENC_CHN_ATTR_S attr;
    // Zeroing first means every field not set below, the GOP attributes included, starts at zero.
    memset(&attr, 0, sizeof(attr));
    attr.stRcAttr.enRcMode = static_cast<VENC_RC_MODE_E>(venc.rc_mode);
    // All three setters run whatever the mode; only the one matching rc_mode writes, and their
    // not-supported answers are ignored, so an H.264 CBR channel gets GOP and bit rate while the
    // QP values fall away.
    VENC_SET_GopSize(&attr.stRcAttr, venc.gop);
    VENC_SET_BitRate(&attr.stRcAttr, venc.bitrate);
    // P frames get qp + 2: for qp 30 the fixed-QP modes use I 30, P 32, B 30.
    VENC_SET_FixQp(&attr.stRcAttr, venc.qp, venc.qp + 2, venc.qp);
    VENC_ATTR_S &enc = attr.stVencAttr;
    enc.enType = static_cast<RK_CODEC_ID_E>(venc.codec);
    enc.u32Profile = kProfileHigh;
    enc.enPixelFormat = static_cast<PIXEL_FORMAT_E>(venc.pix_fmt);
    enc.u32PicWidth = venc.width;
    enc.u32PicHeight = venc.height;
    enc.enMirror = static_cast<MIRROR_E>(venc.mirror);
    enc.u32VirWidth = venc.vir_width;
    enc.u32VirHeight = venc.vir_height;
    enc.u32StreamBufCnt = venc.buf_cnt;
    enc.u32BufSize = venc.buf_size;
    return attr;
}

// Motion deblur, and the transform without its scaling list (H.264 and H.265 only).
void venc_setup_codec_tools(const VENC_CTX_S &venc)
{
    // MJPEG, JPEG and any other codec return here before any call to the platform.
    if (venc.codec != kCodecH264 && venc.codec != kCodecH265)
        return;
    const RK_S32 ret = RK_MPI_VENC_EnableMotionDeblur(venc.chn_id, RK_TRUE);
    if (ret != 0)
        RK_LOGE("RK_MPI_VENC_EnableMotionDeblur error! ret=%#x\n", ret);
    if (venc.codec == kCodecH264) {
        VENC_H264_TRANS_S trans;
        memset(&trans, 0, sizeof(trans));
        // Reading the current transform first keeps every setting but the scaling-list flag; the
        // read's answer is not checked, so after a failed read the zeroed struct is written back
        // with only that flag set.
        RK_MPI_VENC_GetH264Trans(venc.chn_id, &trans);
        trans.bScalingListValid = RK_FALSE;
        RK_MPI_VENC_SetH264Trans(venc.chn_id, &trans);
    } else {
        VENC_H265_TRANS_S trans;
        memset(&trans, 0, sizeof(trans));
        RK_MPI_VENC_GetH265Trans(venc.chn_id, &trans);
        trans.bScalingListEnabled = RK_FALSE;
        RK_MPI_VENC_SetH265Trans(venc.chn_id, &trans);
    }
}

void venc_setup_param(const VENC_CTX_S &venc)
{
    VENC_CHN_PARAM_S param;
    memset(&param, 0, sizeof(param));
    VENC_CROP_INFO_S &crop = param.stCropCfg;
    crop.enCropType = static_cast<VENC_CROP_TYPE_E>(venc.crop_mode);
    // The rectangles are fixed: crop-only takes 100x100 at (10,10); crop-and-scale takes half the
    // width and height from (100,200), so 1920x1080 gives 960x540, scaled to 200x200. Other crop
    // modes leave both rectangles zero.
    if (venc.crop_mode == VENC_CROP_ONLY) {
        crop.stCropRect = RECT_S{10, 10, 100, 100};
    } else if (venc.crop_mode == VENC_CROP_SCALE) {
        crop.stScaleRect.stSrc = RECT_S{100, 200, venc.width / 2, venc.height / 2};
        crop.stScaleRect.stDst = RECT_S{0, 0, 200, 200};
    }
    VENC_FRAME_RATE_S &rate = param.stFrameRate;
    // Source and destination rates are both 25/1, so turning the control on does not change the
    // rate.
    rate.bEnable = static_cast<RK_BOOL>(venc.frame_rate_ctrl);
    rate.s32SrcFrmRateNum = kFrameRate;
    rate.s32SrcFrmRateDen = 1;
    rate.s32DstFrmRateNum = kFrameRate;
    rate.s32DstFrmRateDen = 1;
    RK_MPI_VENC_SetChnParam(venc.chn_id, &param);
}

RK_U32 round_up_16(RK_U32 v)
{
    // Rounds up to a multiple of 16 by integer division: 17 gives 32/16*16 = 32, 16 stays 16, and
    // 0 stays 0.
    return (v + 15) / 16 * 16;
}

void venc_setup_roi(const VENC_CTX_S &venc)
{
    // Region i alternates: even i use an absolute QP, odd i a relative QP and intra coding; QP is
    // i + 42, the corner is 16*(i+1) on both axes, and the size is width and height over i + 2,
    // rounded up to 16. For width 1920: i = 0 gives 960 wide at (16,16), QP 42 absolute; i = 1
    // gives 640 wide at (32,32), QP 43 relative.
    for (RK_U32 i = 0; i < venc.roi_num; ++i) {
        VENC_ROI_ATTR_S roi;
        memset(&roi, 0, sizeof(roi));
        roi.u32Index = i;
        roi.bEnable = RK_TRUE;
        roi.bAbsQp = i % 2 == 0 ? RK_TRUE : RK_FALSE;
        roi.s32Qp = static_cast<RK_S32>(i + kRoiQpBase);
        roi.bIntra = i % 2 == 1 ? RK_TRUE : RK_FALSE;
        roi.stRect.s32X = static_cast<RK_S32>(kRoiStep * (i + 1));
        roi.stRect.s32Y = static_cast<RK_S32>(kRoiStep * (i + 1));
        roi.stRect.u32Width = round_up_16(venc.width / (i + 2));
        roi.stRect.u32Height = round_up_16(venc.height / (i + 2));
        RK_MPI_VENC_SetRoiAttr(venc.chn_id, &roi);
    }
}

// Clears the VUI's full-range flag unless the context keeps the platform's VUI.
void venc_setup_vui(const VENC_CTX_S &venc)
{
    // rockit_init_venc sets keep_vui, so this step only acts when the caller clears it afterwards.
    if (venc.keep_vui)
        return;
    // As with the transform, the current VUI is read so that only the full-range flag changes;
    // other codecs are skipped.
    if (venc.codec == kCodecH264) {
        VENC_H264_VUI_S vui;
        memset(&vui, 0, sizeof(vui));
        RK_MPI_VENC_GetH264Vui(venc.chn_id, &vui);
        vui.stVuiVideoSignal.video_full_range_flag = 0;
        RK_MPI_VENC_SetH264Vui(venc.chn_id, &vui);
    } else if (venc.codec == kCodecH265) {
        VENC_H265_VUI_S vui;
        memset(&vui, 0, sizeof(vui));
        RK_MPI_VENC_GetH265Vui(venc.chn_id, &vui);
        vui.stVuiVideoSignal.video_full_range_flag = 0;
        RK_MPI_VENC_SetH265Vui(venc.chn_id, &vui);
    }
}

// The optional strategies of creation steps 14 to 18, each when the context asks.
void venc_setup_strategies(const VENC_CTX_S &venc)
{
    if (venc.super_frame) {
        VENC_SUPERFRAME_CFG_S cfg;
        memset(&cfg, 0, sizeof(cfg));
        cfg.enSuperFrmMode = SUPERFRM_DISCARD;
        cfg.u32SuperIFrmBitsThr = 100 * 8 * 1024;
        cfg.u32SuperPFrmBitsThr = 20 * 8 * 1024;
        cfg.enRcPriority = VENC_RC_PRIORITY_FRAMEBITS_FIRST;
        RK_MPI_VENC_SetSuperFrameStrategy(venc.chn_id, &cfg);
    }
    if (venc.intra_refresh) {
        VENC_INTRA_REFRESH_S refresh;
        memset(&refresh, 0, sizeof(refresh));
        refresh.bRefreshEnable = RK_TRUE;
        refresh.enIntraRefreshMode = INTRA_REFRESH_ROW;
        refresh.u32RefreshNum = 5;
        refresh.u32ReqIQp = 0;
        RK_MPI_VENC_SetIntraRefresh(venc.chn_id, &refresh);
    }
    if (venc.hier_qp) {
        VENC_HIERARCHICAL_QP_S qp;
        memset(&qp, 0, sizeof(qp));
        qp.bHierarchicalQpEn = RK_TRUE;
        // Only the first two levels get deltas, -10 and -5, with frame counts 2 and 3; the last
        // two stay 0.
        const RK_S32 deltas[4] = {-10, -5, 0, 0};
        const RK_S32 frames[4] = {2, 3, 0, 0};
        memcpy(qp.s32HierarchicalQpDelta, deltas, sizeof(deltas));
        memcpy(qp.s32HierarchicalFrameNum, frames, sizeof(frames));
        RK_MPI_VENC_SetHierarchicalQp(venc.chn_id, &qp);
    }
    // Applies only to MJPEG even when asked for; every entry of the three quantisation tables is
    // set to 1.
    if (venc.mjpeg_table && venc.codec == kCodecMjpeg) {
        VENC_MJPEG_PARAM_S param;
        memset(&param, 0, sizeof(param));
        memset(param.u8YQt, 1, sizeof(param.u8YQt));
        memset(param.u8CbQt, 1, sizeof(param.u8CbQt));
        memset(param.u8CrQt, 1, sizeof(param.u8CrQt));
        param.u32MCUPerECS = 100;
        RK_MPI_VENC_SetMjpegParam(venc.chn_id, &param);
    }
    if (venc.frame_lost) {
        VENC_FRAMELOST_S lost;
        memset(&lost, 0, sizeof(lost));
        lost.bFrmLostOpen = RK_TRUE;
        lost.u32FrmLostBpsThr = 1;
        lost.enFrmLostMode = FRMLOST_NORMAL;
        lost.u32EncFrmGaps = 0;
        RK_MPI_VENC_SetFrameLostStrategy(venc.chn_id, &lost);
    }
}

} // namespace

// These defaults overwrite whatever the caller had in these fields; width, height and buf_size are
// left as the caller set them, and width and height must be set before this call because the size
// calculation below reads them.
int rockit_init_venc(VENC_CTX_S *venc)
{
    venc->frame_rate_ctrl = RK_TRUE;
    venc->frame_lost = RK_FALSE;
    venc->keep_vui = RK_TRUE;
    venc->hier_qp = RK_FALSE;
    venc->intra_refresh = RK_FALSE;
    venc->mjpeg_table = RK_FALSE;
    venc->compress_mode = 0;
    venc->crop_mode = 0;
    venc->mirror = 0;
    venc->rotation = 0;
    venc->recv_num = -1;
    venc->pix_fmt = RK_FMT_YUV420SP;
    venc->buf_cnt = 2;

    PIC_BUF_ATTR_S pic;
    memset(&pic, 0, sizeof(pic));
    pic.u32Width = venc->width;
    pic.u32Height = venc->height;
    pic.enPixelFormat = static_cast<PIXEL_FORMAT_E>(venc->pix_fmt);
    pic.enCompMode = static_cast<COMPRESS_MODE_E>(venc->compress_mode);
    MB_PIC_CAL_S cal;
    memset(&cal, 0, sizeof(cal));
    // The size is worked out for the YUV420SP, uncompressed picture just described.
    const RK_S32 ret = RK_MPI_CAL_COMM_GetPicBufferSize(&pic, &cal);
    if (ret != 0) {
        RK_LOGE("get picture buffer size failed. err 0x%x", ret);
        return ret;
    }
    // A buf_size the caller set is kept as it is, but is still checked against the limit below.
    if (venc->buf_size == 0)
        venc->buf_size = cal.u32MBSize;
    RK_LOGD("calc picture size: %d", venc->buf_size);
    if (venc->buf_size > kMaxBufSize) {
        RK_LOGE("too large picture size: %d", venc->buf_size);
        return -1;
    }
    return 0;
}

int rockit_create_venc(VENC_CTX_S venc)
{
    // venc is a copy, so this default reaches only the calls below.
    if (venc.gop == 0)
        venc.gop = kDefaultGop;
    VENC_CHN_ATTR_S attr = venc_chn_attr(venc);
    // Every later call addresses chn_id, so the channel is created before any of them; its answer
    // is not looked at.
    RK_MPI_VENC_CreateChn(venc.chn_id, &attr);
    venc_setup_codec_tools(venc);
    VENC_CHN_REF_BUF_SHARE_S share;
    memset(&share, 0, sizeof(share));
    share.bEnable = RK_TRUE;
    RK_MPI_VENC_SetChnRefBufShareAttr(venc.chn_id, &share);
    venc_setup_param(venc);
    // A nonzero gop_mode writes the whole attribute again with the GOP mode and a virtual IDR
    // length of half the GOP, 30 for the default 60.
    if (venc.gop_mode != 0) {
        attr.stGopAttr.enGopMode = static_cast<VENC_GOP_MODE_E>(venc.gop_mode);
        attr.stGopAttr.s32VirIdrLen = static_cast<RK_S32>(venc.gop / 2);
        RK_MPI_VENC_SetChnAttr(venc.chn_id, &attr);
    }
    if (venc.rotation != 0)
        RK_MPI_VENC_SetChnRotation(venc.chn_id, static_cast<ROTATION_E>(venc.rotation));
    VENC_RECV_PIC_PARAM_S recv;
    memset(&recv, 0, sizeof(recv));
    recv.s32RecvPicNum = venc.recv_num;
    // recv_num, -1 after rockit_init_venc unless the caller changes it, is passed unchanged as the
    // picture count to receive.
    RK_MPI_VENC_StartRecvFrame(venc.chn_id, &recv);
    // JPEG channels get the fixed quality factor 77, set after reception has started.
    if (venc.codec == kCodecJpeg) {
        VENC_JPEG_PARAM_S jpeg;
        memset(&jpeg, 0, sizeof(jpeg));
        jpeg.u32Qfactor = kJpegQfactor;
        RK_MPI_VENC_SetJpegParam(venc.chn_id, &jpeg);
    }
    // Regions, VUI and the optional strategies are set only after reception has started.
    venc_setup_roi(venc);
    venc_setup_vui(venc);
    venc_setup_strategies(venc);
    return 0;
}

int rockit_start_venc(VENC_CTX_S *venc)
{
    pthread_t thread;
    if (pthread_create(&thread, nullptr, venc->thread_fn, venc) != 0) {
        RK_LOGE("create venc chn %d stream thread failed", venc->chn_id);
        venc->thread_id = 0;
        return 0;
    }
    venc->thread_id = thread;
    return 0;
}

int rockit_destroy_venc(VENC_CTX_S venc)
{
    // Joining first means the stream thread no longer takes or releases packets while reception
    // stops and the channel is destroyed.
    if (venc.thread_id != 0)
        pthread_join(venc.thread_id, nullptr);
    // A failed stop returns before the channel or the pool is touched.
    RK_S32 ret = RK_MPI_VENC_StopRecvFrame(venc.chn_id);
    if (ret != 0)
        return ret;
    RK_LOGD("destroy enc chn:%d", venc.chn_id);
    ret = RK_MPI_VENC_DestroyChn(venc.chn_id);
    if (ret != 0) {
        RK_LOGE("RK_MPI_VENC_DestroyChn failed %x", ret);
        return ret;
    }
    // A pool of 0 means the context has none to destroy.
    if (venc.pool != 0)
        RK_MPI_MB_DestroyPool(venc.pool);
    return 0;
}
