#pragma once
// Video encoder (VENC): channels that turn pictures into H.264, H.265, MJPEG or JPEG.
//
// A channel is created with its attributes, configured, then told to receive pictures
// (StartRecvFrame); pictures reach it from a channel bound to it (RK_MPI_SYS_Bind) and
// are encoded on the channel's own thread. Each encoded picture becomes one packet in
// one of the channel's stream buffers (u32StreamBufCnt of u32BufSize bytes): GetStream
// hands the oldest packet out, ReleaseStream gives its buffer back. While every buffer
// is taken, new pictures are dropped before they are encoded, so the stream never
// breaks. An H.264 or H.265 packet is one Annex-B access unit, with the parameter sets
// in front of every IDR picture; a JPEG or MJPEG packet is one JPEG picture.
//
// Codes: RK_ERR_VENC_INVALID_CHNID for a channel id out of range, RK_ERR_VENC_UNEXIST
// for a channel not created, RK_ERR_VENC_NULL_PTR, RK_ERR_VENC_ILLEGAL_PARAM for a bad
// value, RK_ERR_VENC_NOT_SUPPORT for what the channel's codec does not have,
// RK_ERR_VENC_NOT_PERM for a change that the channel's state forbids. All functions
// are thread-safe.

#include "mpi_types.h"

typedef RK_S32 VENC_CHN;

#define VENC_MAX_CHN_NUM 16
#define VENC_MAX_ROI_NUM 8
#define VENC_QP_TABLE_LEN 64

// Codec identifiers shared with the decoders' numbering; the encoder makes four.
typedef enum rkRK_CODEC_ID_E {
    RK_VIDEO_ID_Unused = 0,
    RK_VIDEO_ID_MPEG2VIDEO = 3,
    RK_VIDEO_ID_AVC = 8,
    RK_VIDEO_ID_MJPEG = 9,
    RK_VIDEO_ID_VP8 = 10,
    RK_VIDEO_ID_HEVC = 12,
    RK_VIDEO_ID_JPEG = 15,
} RK_CODEC_ID_E;

// H.264 profiles (u32Profile); any other value is taken as High.
#define H264E_PROFILE_BASELINE 66
#define H264E_PROFILE_MAIN 77
#define H264E_PROFILE_HIGH 100

typedef enum rkMIRROR_E {
    MIRROR_NONE = 0,
    MIRROR_HORIZONTAL = 1,
    MIRROR_VERTICAL = 2,
    MIRROR_BOTH = 3,
} MIRROR_E;

typedef enum rkROTATION_E {
    ROTATION_0 = 0,
    ROTATION_90 = 1, // clockwise; the picture's width and height swap
    ROTATION_180 = 2,
    ROTATION_270 = 3,
} ROTATION_E;

typedef struct rkVENC_ATTR_H264_S {
    RK_U32 u32Level; // 0: chosen by the encoder
} VENC_ATTR_H264_S;

typedef struct rkVENC_ATTR_H265_S {
    RK_BOOL bScaleList;
} VENC_ATTR_H265_S;

typedef struct rkVENC_ATTR_JPEG_S {
    RK_BOOL bSupportDCF;
} VENC_ATTR_JPEG_S;

typedef struct rkVENC_ATTR_S {
    RK_CODEC_ID_E enType;
    PIXEL_FORMAT_E enPixelFormat; // RK_FMT_YUV420SP
    MIRROR_E enMirror;
    RK_U32 u32BufSize; // bytes of one stream buffer: the largest packet
    RK_U32 u32Profile;
    RK_BOOL bByFrame;
    RK_U32 u32PicWidth; // encoded picture; input pictures of another size are scaled
    RK_U32 u32PicHeight;
    RK_U32 u32VirWidth; // stride of the input pictures
    RK_U32 u32VirHeight;
    RK_U32 u32StreamBufCnt; // stream buffers, 1..VENC_MAX_STREAM_BUF_CNT
    union {
        VENC_ATTR_H264_S stAttrH264e;
        VENC_ATTR_H265_S stAttrH265e;
        VENC_ATTR_JPEG_S stAttrJpege;
    };
} VENC_ATTR_S;

#define VENC_MAX_STREAM_BUF_CNT 64

// Rate-control modes.
typedef enum rkVENC_RC_MODE_E {
    VENC_RC_MODE_H264CBR = 1,
    VENC_RC_MODE_H264VBR = 2,
    VENC_RC_MODE_H264AVBR = 3,
    VENC_RC_MODE_H264FIXQP = 4,
    VENC_RC_MODE_MJPEGCBR = 5,
    VENC_RC_MODE_MJPEGVBR = 6,
    VENC_RC_MODE_MJPEGFIXQP = 7,
    VENC_RC_MODE_H265CBR = 8,
    VENC_RC_MODE_H265VBR = 9,
    VENC_RC_MODE_H265AVBR = 10,
    VENC_RC_MODE_H265FIXQP = 11,
    VENC_RC_MODE_BUTT,
} VENC_RC_MODE_E;

// Frame rates of a rate-control record: the rate the pictures come at and the rate
// the bit budget is planned for. 0 takes the pictures' own rate (their time stamps).
// u32Gop is the distance between IDR pictures; 0 takes 60. Bit rates are in kbit/s;
// u32StatTime is the window of the rate in seconds (0: one second).
typedef struct rkVENC_H264_CBR_S {
    RK_U32 u32Gop;
    RK_U32 u32SrcFrameRateNum;
    RK_U32 u32SrcFrameRateDen;
    RK_U32 fr32DstFrameRateNum;
    RK_U32 fr32DstFrameRateDen;
    RK_U32 u32BitRate;
    RK_U32 u32StatTime;
} VENC_H264_CBR_S;

// Average u32BitRate, peaks up to u32MaxBitRate (0: 1.5 times the average).
typedef struct rkVENC_H264_VBR_S {
    RK_U32 u32Gop;
    RK_U32 u32SrcFrameRateNum;
    RK_U32 u32SrcFrameRateDen;
    RK_U32 fr32DstFrameRateNum;
    RK_U32 fr32DstFrameRateDen;
    RK_U32 u32BitRate;
    RK_U32 u32MaxBitRate;
    RK_U32 u32MinBitRate;
    RK_U32 u32StatTime;
} VENC_H264_VBR_S;

// Constant quality that spends less on still pictures, capped at u32MaxBitRate (0:
// u32BitRate).
typedef VENC_H264_VBR_S VENC_H264_AVBR_S;

// QPs 0..51 for I, P and B pictures.
typedef struct rkVENC_H264_FIXQP_S {
    RK_U32 u32Gop;
    RK_U32 u32SrcFrameRateNum;
    RK_U32 u32SrcFrameRateDen;
    RK_U32 fr32DstFrameRateNum;
    RK_U32 fr32DstFrameRateDen;
    RK_U32 u32IQp;
    RK_U32 u32PQp;
    RK_U32 u32BQp;
} VENC_H264_FIXQP_S;

typedef VENC_H264_CBR_S VENC_H265_CBR_S;
typedef VENC_H264_VBR_S VENC_H265_VBR_S;
typedef VENC_H264_AVBR_S VENC_H265_AVBR_S;
typedef VENC_H264_FIXQP_S VENC_H265_FIXQP_S;

typedef struct rkVENC_MJPEG_CBR_S {
    RK_U32 u32SrcFrameRateNum;
    RK_U32 u32SrcFrameRateDen;
    RK_U32 fr32DstFrameRateNum;
    RK_U32 fr32DstFrameRateDen;
    RK_U32 u32BitRate;
    RK_U32 u32StatTime;
} VENC_MJPEG_CBR_S;

typedef struct rkVENC_MJPEG_VBR_S {
    RK_U32 u32SrcFrameRateNum;
    RK_U32 u32SrcFrameRateDen;
    RK_U32 fr32DstFrameRateNum;
    RK_U32 fr32DstFrameRateDen;
    RK_U32 u32BitRate;
    RK_U32 u32MaxBitRate;
    RK_U32 u32MinBitRate;
    RK_U32 u32StatTime;
} VENC_MJPEG_VBR_S;

// Q factor 1..99.
typedef struct rkVENC_MJPEG_FIXQP_S {
    RK_U32 u32SrcFrameRateNum;
    RK_U32 u32SrcFrameRateDen;
    RK_U32 fr32DstFrameRateNum;
    RK_U32 fr32DstFrameRateDen;
    RK_U32 u32Qfactor;
} VENC_MJPEG_FIXQP_S;

// The mode names which member holds the settings; the mode's codec must be the
// channel's (JPEG channels take the MJPEG modes).
typedef struct rkVENC_RC_ATTR_S {
    VENC_RC_MODE_E enRcMode;
    union {
        VENC_H264_CBR_S stH264Cbr;
        VENC_H264_VBR_S stH264Vbr;
        VENC_H264_AVBR_S stH264Avbr;
        VENC_H264_FIXQP_S stH264FixQp;
        VENC_MJPEG_CBR_S stMjpegCbr;
        VENC_MJPEG_VBR_S stMjpegVbr;
        VENC_MJPEG_FIXQP_S stMjpegFixQp;
        VENC_H265_CBR_S stH265Cbr;
        VENC_H265_VBR_S stH265Vbr;
        VENC_H265_AVBR_S stH265Avbr;
        VENC_H265_FIXQP_S stH265FixQp;
    };
} VENC_RC_ATTR_S;

// Only plain P pictures are made; the other modes and the virtual IDR length are kept.
typedef enum rkVENC_GOP_MODE_E {
    VENC_GOPMODE_INIT = 0,
    VENC_GOPMODE_NORMALP = 1,
    VENC_GOPMODE_TSVC2 = 2,
    VENC_GOPMODE_TSVC3 = 3,
    VENC_GOPMODE_TSVC4 = 4,
    VENC_GOPMODE_SMARTP = 5,
    VENC_GOPMODE_BUTT,
} VENC_GOP_MODE_E;

typedef struct rkVENC_GOP_ATTR_S {
    VENC_GOP_MODE_E enGopMode;
    RK_S32 s32VirIdrLen;
    RK_U32 u32MaxLtrCount;
    RK_U32 u32TsvcPreload;
} VENC_GOP_ATTR_S;

typedef struct rkVENC_CHN_ATTR_S {
    VENC_ATTR_S stVencAttr;
    VENC_RC_ATTR_S stRcAttr;
    VENC_GOP_ATTR_S stGopAttr;
} VENC_CHN_ATTR_S;

// Channel parameters: what part of the input is encoded, and frame-rate control.
typedef enum rkVENC_CROP_TYPE_E {
    VENC_CROP_NONE = 0,
    VENC_CROP_ONLY = 1,  // stCropRect of the input is encoded at its own size
    VENC_CROP_SCALE = 2, // stScaleRect.stSrc of the input is scaled to stDst's size
    VENC_CROP_BUTT,
} VENC_CROP_TYPE_E;

typedef struct rkVENC_SCALE_RECT_S {
    RECT_S stSrc;
    RECT_S stDst;
} VENC_SCALE_RECT_S;

typedef struct rkVENC_CROP_INFO_S {
    VENC_CROP_TYPE_E enCropType;
    union {
        RECT_S stCropRect;
        VENC_SCALE_RECT_S stScaleRect;
    };
} VENC_CROP_INFO_S;

// With bEnable, of every Src pictures only Dst are encoded (Dst <= Src). The stream's
// timing (its VUI) says the rate the channel puts out: Dst with bEnable (Src when Dst is
// not lower), else the rate-control record's destination rate, else 30 a second.
typedef struct rkVENC_FRAME_RATE_S {
    RK_BOOL bEnable;
    RK_S32 s32SrcFrmRateNum;
    RK_S32 s32SrcFrmRateDen;
    RK_S32 s32DstFrmRateNum;
    RK_S32 s32DstFrmRateDen;
} VENC_FRAME_RATE_S;

typedef struct rkVENC_CHN_PARAM_S {
    VENC_CROP_INFO_S stCropCfg;
    VENC_FRAME_RATE_S stFrameRate;
} VENC_CHN_PARAM_S;

// Pictures to receive: -1 no limit, otherwise 1 or more; the packet of the last one
// carries bStreamEnd.
typedef struct rkVENC_RECV_PIC_PARAM_S {
    RK_S32 s32RecvPicNum;
} VENC_RECV_PIC_PARAM_S;

typedef struct rkVENC_CHN_REF_BUF_SHARE_S {
    RK_BOOL bEnable;
} VENC_CHN_REF_BUF_SHARE_S;

// Transform settings; a valid scaling list replaces the flat 8x8 quantisation matrices.
typedef struct rkVENC_H264_TRANS_S {
    RK_U32 u32IntraTransMode;
    RK_U32 u32InterTransMode;
    RK_BOOL bScalingListValid;
    RK_U8 InterScalingList8X8[VENC_QP_TABLE_LEN];
    RK_U8 IntraScalingList8X8[VENC_QP_TABLE_LEN];
    RK_S32 chroma_qp_index_offset; // -12..12
} VENC_H264_TRANS_S;

typedef struct rkVENC_H265_TRANS_S {
    RK_S32 cb_qp_offset; // -12..12
    RK_S32 cr_qp_offset;
    RK_BOOL bScalingListEnabled; // the standard's default lists
} VENC_H265_TRANS_S;

typedef struct rkVENC_VUI_ASPECT_RATIO_S {
    RK_U8 aspect_ratio_info_present_flag;
    RK_U8 aspect_ratio_idc;
    RK_U16 sar_width;
    RK_U16 sar_height;
} VENC_VUI_ASPECT_RATIO_S;

typedef struct rkVENC_VUI_VIDEO_SIGNAL_S {
    RK_U8 video_signal_type_present_flag;
    RK_U8 video_format;
    RK_U8 video_full_range_flag;
    RK_U8 colour_description_present_flag;
    RK_U8 colour_primaries;
    RK_U8 transfer_characteristics;
    RK_U8 matrix_coefficients;
} VENC_VUI_VIDEO_SIGNAL_S;

// The video usability information written into the sequence parameters. A new
// channel's: signal type present, format 5 (unspecified), limited range (the sensors
// deliver limited range), no colour description, no aspect ratio.
typedef struct rkVENC_H264_VUI_S {
    VENC_VUI_ASPECT_RATIO_S stVuiAspectRatio;
    VENC_VUI_VIDEO_SIGNAL_S stVuiVideoSignal;
} VENC_H264_VUI_S;

typedef VENC_H264_VUI_S VENC_H265_VUI_S;

// JPEG: Q factor 1..99 (0: the rate control's), used when all three tables are zero;
// otherwise the tables (natural order, 0 taken as 1) are the quantisation tables. u32MCUPerECS > 0
// puts a restart marker after that many MCUs.
typedef struct rkVENC_JPEG_PARAM_S {
    RK_U32 u32Qfactor;
    RK_U8 u8YQt[VENC_QP_TABLE_LEN];
    RK_U8 u8CbQt[VENC_QP_TABLE_LEN];
    RK_U8 u8CrQt[VENC_QP_TABLE_LEN];
    RK_U32 u32MCUPerECS;
} VENC_JPEG_PARAM_S;

// MJPEG: three tables that are not all zero replace the rate control's quality.
typedef struct rkVENC_MJPEG_PARAM_S {
    RK_U8 u8YQt[VENC_QP_TABLE_LEN];
    RK_U8 u8CbQt[VENC_QP_TABLE_LEN];
    RK_U8 u8CrQt[VENC_QP_TABLE_LEN];
    RK_U32 u32MCUPerECS;
} VENC_MJPEG_PARAM_S;

// A region (of the encoded picture, in pixels) whose QP is set (bAbsQp, 0..51) or
// moved (-51..51). Regions of higher index win where they overlap. bIntra is kept.
typedef struct rkVENC_ROI_ATTR_S {
    RK_U32 u32Index; // 0..VENC_MAX_ROI_NUM-1
    RK_BOOL bEnable;
    RK_BOOL bAbsQp;
    RK_S32 s32Qp;
    RK_BOOL bIntra;
    RECT_S stRect;
} VENC_ROI_ATTR_S;

typedef enum rkVENC_SUPERFRM_MODE_E {
    SUPERFRM_NONE = 0,
    SUPERFRM_DISCARD = 1,
    SUPERFRM_REENCODE = 2,
    SUPERFRM_BUTT,
} VENC_SUPERFRM_MODE_E;

typedef enum rkVENC_RC_PRIORITY_E {
    VENC_RC_PRIORITY_BITRATE_FIRST = 1,
    VENC_RC_PRIORITY_FRAMEBITS_FIRST = 2,
    VENC_RC_PRIORITY_BUTT,
} VENC_RC_PRIORITY_E;

// Kept only.
typedef struct rkVENC_SUPERFRAME_CFG_S {
    VENC_SUPERFRM_MODE_E enSuperFrmMode;
    RK_U32 u32SuperIFrmBitsThr;
    RK_U32 u32SuperPFrmBitsThr;
    VENC_RC_PRIORITY_E enRcPriority;
} VENC_SUPERFRAME_CFG_S;

typedef enum rkVENC_INTRA_REFRESH_MODE_E {
    INTRA_REFRESH_ROW = 0,
    INTRA_REFRESH_COLUMN = 1,
    INTRA_REFRESH_BUTT,
} VENC_INTRA_REFRESH_MODE_E;

// Intra refresh replaces the periodic IDR pictures (after the first) by intra columns
// that sweep the picture, u32RefreshNum macroblock columns a picture (0: over one GOP).
// The mode and u32ReqIQp are kept.
typedef struct rkVENC_INTRA_REFRESH_S {
    RK_BOOL bRefreshEnable;
    VENC_INTRA_REFRESH_MODE_E enIntraRefreshMode;
    RK_U32 u32RefreshNum;
    RK_U32 u32ReqIQp;
} VENC_INTRA_REFRESH_S;

// Kept only.
typedef struct rkVENC_HIERARCHICAL_QP_S {
    RK_BOOL bHierarchicalQpEn;
    RK_S32 s32HierarchicalQpDelta[4];
    RK_S32 s32HierarchicalFrameNum[4];
} VENC_HIERARCHICAL_QP_S;

typedef enum rkVENC_FRAMELOST_MODE_E {
    FRMLOST_NORMAL = 0,
    FRMLOST_PSKIP = 1,
    FRMLOST_BUTT,
} VENC_FRAMELOST_MODE_E;

// Kept only.
typedef struct rkVENC_FRAMELOST_S {
    RK_BOOL bFrmLostOpen;
    RK_U32 u32FrmLostBpsThr;
    VENC_FRAMELOST_MODE_E enFrmLostMode;
    RK_U32 u32EncFrmGaps;
} VENC_FRAMELOST_S;

// How an H.264 or H.265 picture references others.
typedef enum rkVENC_REF_TYPE_E {
    BASE_IDRSLICE = 0,        // IDR picture
    BASE_PSLICE_REFTOIDR = 1, // P picture, referenced by later ones
    BASE_PSLICE_NOTFORREF = 2,
    BASE_BSLICE = 3,
    BASE_ISLICE = 4, // I picture that is not an IDR
} VENC_REF_TYPE_E;

typedef struct rkVENC_STREAM_INFO_H264_S {
    RK_U32 u32PicBytesNum;
    RK_U32 u32Qp; // average QP of the picture
    VENC_REF_TYPE_E enRefType;
} VENC_STREAM_INFO_H264_S;

typedef VENC_STREAM_INFO_H264_S VENC_STREAM_INFO_H265_S;

typedef struct rkVENC_STREAM_INFO_JPEG_S {
    RK_U32 u32PicBytesNum;
    RK_U32 u32Qfactor;
} VENC_STREAM_INFO_JPEG_S;

// One packet: u32Len bytes at u32Offset of the stream buffer pMbBlk, which stays the
// caller's until ReleaseStream.
typedef struct rkVENC_PACK_S {
    MB_BLK pMbBlk;
    RK_U32 u32Len;
    RK_U64 u64PTS; // the picture's time stamp, microseconds of the monotonic clock
    RK_BOOL bFrameEnd;
    RK_BOOL bStreamEnd; // the last packet of a counted reception
    RK_U32 u32Offset;
} VENC_PACK_S;

// The caller provides pstPack (one packet); GetStream fills it and the picture's
// information, and sets u32PackCount to 1.
typedef struct rkVENC_STREAM_S {
    VENC_PACK_S *pstPack;
    RK_U32 u32PackCount;
    RK_U32 u32Seq;
    union {
        VENC_STREAM_INFO_H264_S stH264Info;
        VENC_STREAM_INFO_H265_S stH265Info;
        VENC_STREAM_INFO_JPEG_S stJpegInfo;
    };
} VENC_STREAM_S;

#ifdef __cplusplus
extern "C" {
#endif

// Channel. CreateChn refuses codecs other than H.264, H.265, MJPEG and JPEG with
// RK_ERR_VENC_NOT_SUPPORT and a channel that exists with RK_ERR_VENC_EXIST.
// SetChnAttr may not change the codec, pixel format or stream buffers
// (RK_ERR_VENC_NOT_PERM); other changes start a new stream at an IDR picture.
RK_S32 RK_MPI_VENC_CreateChn(VENC_CHN chn, const VENC_CHN_ATTR_S *attr);
RK_S32 RK_MPI_VENC_DestroyChn(VENC_CHN chn);
RK_S32 RK_MPI_VENC_SetChnAttr(VENC_CHN chn, const VENC_CHN_ATTR_S *attr);
RK_S32 RK_MPI_VENC_GetChnAttr(VENC_CHN chn, VENC_CHN_ATTR_S *attr);
RK_S32 RK_MPI_VENC_SetChnParam(VENC_CHN chn, const VENC_CHN_PARAM_S *param);
RK_S32 RK_MPI_VENC_SetChnRotation(VENC_CHN chn, ROTATION_E rotation);

// Reception. StartRecvFrame (again) starts counting anew; StopRecvFrame drops the
// pictures not yet encoded and keeps the packets made.
RK_S32 RK_MPI_VENC_StartRecvFrame(VENC_CHN chn, const VENC_RECV_PIC_PARAM_S *param);
RK_S32 RK_MPI_VENC_StopRecvFrame(VENC_CHN chn);

// Takes the oldest packet, waiting up to `milli_sec` ms (-1: no limit, 0: no wait);
// RK_ERR_VENC_BUF_EMPTY when none came in time.
RK_S32 RK_MPI_VENC_GetStream(VENC_CHN chn, VENC_STREAM_S *stream, RK_S32 milli_sec);
// Gives the packet's buffer back; RK_ERR_VENC_ILLEGAL_PARAM when the caller does not
// hold it.
RK_S32 RK_MPI_VENC_ReleaseStream(VENC_CHN chn, VENC_STREAM_S *stream);

// Codec settings, read back as last set (or as a new channel has them).
RK_S32 RK_MPI_VENC_GetH264Trans(VENC_CHN chn, VENC_H264_TRANS_S *trans);
RK_S32 RK_MPI_VENC_SetH264Trans(VENC_CHN chn, const VENC_H264_TRANS_S *trans);
RK_S32 RK_MPI_VENC_GetH265Trans(VENC_CHN chn, VENC_H265_TRANS_S *trans);
RK_S32 RK_MPI_VENC_SetH265Trans(VENC_CHN chn, const VENC_H265_TRANS_S *trans);
RK_S32 RK_MPI_VENC_GetH264Vui(VENC_CHN chn, VENC_H264_VUI_S *vui);
RK_S32 RK_MPI_VENC_SetH264Vui(VENC_CHN chn, const VENC_H264_VUI_S *vui);
RK_S32 RK_MPI_VENC_GetH265Vui(VENC_CHN chn, VENC_H265_VUI_S *vui);
RK_S32 RK_MPI_VENC_SetH265Vui(VENC_CHN chn, const VENC_H265_VUI_S *vui);
RK_S32 RK_MPI_VENC_SetJpegParam(VENC_CHN chn, const VENC_JPEG_PARAM_S *param);
RK_S32 RK_MPI_VENC_SetMjpegParam(VENC_CHN chn, const VENC_MJPEG_PARAM_S *param);
RK_S32 RK_MPI_VENC_SetRoiAttr(VENC_CHN chn, const VENC_ROI_ATTR_S *roi);
RK_S32 RK_MPI_VENC_SetIntraRefresh(VENC_CHN chn, const VENC_INTRA_REFRESH_S *refresh);

// Kept only (readable through the test interface).
RK_S32 RK_MPI_VENC_EnableMotionDeblur(VENC_CHN chn, RK_BOOL enable);
RK_S32 RK_MPI_VENC_SetChnRefBufShareAttr(VENC_CHN chn, const VENC_CHN_REF_BUF_SHARE_S *share);
RK_S32 RK_MPI_VENC_SetSuperFrameStrategy(VENC_CHN chn, const VENC_SUPERFRAME_CFG_S *cfg);
RK_S32 RK_MPI_VENC_SetHierarchicalQp(VENC_CHN chn, const VENC_HIERARCHICAL_QP_S *qp);
RK_S32 RK_MPI_VENC_SetFrameLostStrategy(VENC_CHN chn, const VENC_FRAMELOST_S *lost);

#ifdef __cplusplus
}
#endif
