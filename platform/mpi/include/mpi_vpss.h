#pragma once
// Video processing (VPSS): a group takes one input picture and feeds up to four
// channels, each of which scales it, converts its pixel format and mirrors or flips it.
//
// Groups 0..VPSS_MAX_GRP_NUM-1 go uncreated -> created (CreateGrp) -> started
// (StartGrp) and back (StopGrp, DestroyGrp; a started group is stopped before it is
// destroyed). A channel gets its attributes while it is disabled, then is enabled; it
// may be enabled before or after the group starts. Every picture that reaches a
// started group (SendFrame, or a bind from a camera-input channel; the group is that
// bind's destination whatever channel id the bind names) is processed on the group's
// own thread for each enabled channel: scaled to the channel's output size (the
// input's size when the channel asks for 0x0), converted to its pixel format (NV12 or
// one of the RGB formats of mpi_types.h), mirrored (left to right) and flipped (top to
// bottom) when it asks, and let through at its destination frame rate. The result goes
// to every destination bound to the channel first, then into the channel's queue, as
// deep as its frame-buffer count: a frame not taken in time is dropped for the next
// one, and a frame taken with GetChnFrame keeps its buffer until ReleaseChnFrame. The
// user holds at most the channel's depth of frames at once (and never more than its
// buffers): while it does, GetChnFrame hands out nothing until one is released. With
// the backup frame enabled the group keeps the last input picture, and a channel
// enabled on a started group gets its first frame made from it at once. Up to two
// pictures wait for the group's thread: SendFrame waits for room, while a bound
// source never waits and the oldest waiting picture gives way to its new one.
//
// Frame rates: -1 (or 0) on either side lets every picture through; a destination rate
// below the source rate keeps that share of them. All functions are thread-safe.

#include "mpi_errno.h"
#include "mpi_types.h"

typedef RK_S32 VPSS_GRP;
typedef RK_S32 VPSS_GRP_PIPE;
typedef RK_S32 VPSS_CHN;

#define VPSS_MAX_GRP_NUM 16
#define VPSS_MAX_CHN_NUM 4
#define VPSS_MAX_BUF_CNT 16
#define VPSS_MAX_SIDE 8192

typedef enum {
    DYNAMIC_RANGE_SDR8 = 0,
    DYNAMIC_RANGE_SDR10 = 1,
    DYNAMIC_RANGE_HDR10 = 2,
} DYNAMIC_RANGE_E;

typedef enum {
    VPSS_CHN_MODE_USER = 0,
    VPSS_CHN_MODE_AUTO = 1,
    VPSS_CHN_MODE_PASSTHROUGH = 2,
} VPSS_CHN_MODE_E;

typedef enum {
    VIDEO_FORMAT_LINEAR = 0,
} VIDEO_FORMAT_E;

typedef struct rkASPECT_RATIO_S {
    RK_U32 enMode; // 0: none, keep the channel's own size
    RK_U32 u32BgColor;
    RECT_S stVideoRect;
} ASPECT_RATIO_S;

typedef struct rkVPSS_GRP_ATTR_S {
    RK_U32 u32MaxW; // largest input picture (and channel output), 1..VPSS_MAX_SIDE
    RK_U32 u32MaxH;
    PIXEL_FORMAT_E enPixelFormat; // of the input: RK_FMT_YUV420SP only
    DYNAMIC_RANGE_E enDynamicRange;
    FRAME_RATE_CTRL_S stFrameRate;  // applies to the whole group, before each channel's
    COMPRESS_MODE_E enCompressMode; // COMPRESS_MODE_NONE only
} VPSS_GRP_ATTR_S;

typedef struct rkVPSS_CHN_ATTR_S {
    VPSS_CHN_MODE_E enChnMode;
    RK_U32 u32Width; // output picture, even, at most the group's maximum; 0x0: the input's size
    RK_U32 u32Height;
    VIDEO_FORMAT_E enVideoFormat;
    PIXEL_FORMAT_E enPixelFormat; // RK_FMT_YUV420SP or an RGB format of mpi_types.h
    DYNAMIC_RANGE_E enDynamicRange;
    COMPRESS_MODE_E enCompressMode; // COMPRESS_MODE_NONE only
    FRAME_RATE_CTRL_S stFrameRate;
    RK_BOOL bMirror; // left to right
    RK_BOOL bFlip;   // top to bottom
    RK_U32 u32Depth; // frames the user may hold at once, at most VPSS_MAX_BUF_CNT; 0 counts as 1
    ASPECT_RATIO_S stAspectRatio;
    RK_U32 u32FrameBufCnt; // output buffers = queue depth, 1..VPSS_MAX_BUF_CNT
} VPSS_CHN_ATTR_S;

// Codes: RK_ERR_MAKE(RK_ID_VPSS, ...).
#define RK_ERR_VPSS_INVALID_GRPID RK_ERR_MAKE(RK_ID_VPSS, RK_ERR_INVALID_DEVID)
#define RK_ERR_VPSS_INVALID_CHNID RK_ERR_MAKE(RK_ID_VPSS, RK_ERR_INVALID_CHNID)
#define RK_ERR_VPSS_ILLEGAL_PARAM RK_ERR_MAKE(RK_ID_VPSS, RK_ERR_ILLEGAL_PARAM)
#define RK_ERR_VPSS_EXIST RK_ERR_MAKE(RK_ID_VPSS, RK_ERR_EXIST)
#define RK_ERR_VPSS_UNEXIST RK_ERR_MAKE(RK_ID_VPSS, RK_ERR_UNEXIST)
#define RK_ERR_VPSS_NULL_PTR RK_ERR_MAKE(RK_ID_VPSS, RK_ERR_NULL_PTR)
#define RK_ERR_VPSS_NOT_CONFIG RK_ERR_MAKE(RK_ID_VPSS, RK_ERR_NOT_CONFIG)
#define RK_ERR_VPSS_NOT_SUPPORT RK_ERR_MAKE(RK_ID_VPSS, RK_ERR_NOT_SUPPORT)
#define RK_ERR_VPSS_NOT_PERM RK_ERR_MAKE(RK_ID_VPSS, RK_ERR_NOT_PERM)
#define RK_ERR_VPSS_BUF_EMPTY RK_ERR_MAKE(RK_ID_VPSS, RK_ERR_BUF_EMPTY)
#define RK_ERR_VPSS_BUF_FULL RK_ERR_MAKE(RK_ID_VPSS, RK_ERR_BUF_FULL)
#define RK_ERR_VPSS_NOTREADY RK_ERR_MAKE(RK_ID_VPSS, RK_ERR_NOTREADY)

#ifdef __cplusplus
extern "C" {
#endif

// Every call first answers RK_ERR_VPSS_NOTREADY while the framework is down,
// RK_ERR_VPSS_INVALID_GRPID for a group id out of range, RK_ERR_VPSS_INVALID_CHNID for
// a channel id out of range, RK_ERR_VPSS_NULL_PTR for a null record, and (but for
// CreateGrp, and ReleaseChnFrame of a frame still held) RK_ERR_VPSS_UNEXIST when the
// group is not created.

// Creates a group. RK_ERR_VPSS_EXIST when it is created already; a maximum size of 0
// or above VPSS_MAX_SIDE, or a frame rate that cannot be kept, RK_ERR_VPSS_ILLEGAL_PARAM;
// an input format other than NV12, or compression, RK_ERR_VPSS_NOT_SUPPORT.
RK_S32 RK_MPI_VPSS_CreateGrp(VPSS_GRP grp, const VPSS_GRP_ATTR_S *attr);
// Destroys a stopped group; its enabled channels go with it (frames the user holds stay
// valid until released). RK_ERR_VPSS_NOT_PERM while it is started.
RK_S32 RK_MPI_VPSS_DestroyGrp(VPSS_GRP grp);
// Starts or stops the group's processing; RK_ERR_VPSS_NOT_PERM when it is already
// started (or not started). Stopping drops the pictures not yet processed; frames
// already queued on the channels can still be taken.
RK_S32 RK_MPI_VPSS_StartGrp(VPSS_GRP grp);
RK_S32 RK_MPI_VPSS_StopGrp(VPSS_GRP grp);

// Channel attributes, set while the channel is disabled (RK_ERR_VPSS_NOT_PERM
// otherwise). An output size above the group's maximum, an odd or half-zero size, a
// buffer count of 0 or above VPSS_MAX_BUF_CNT or a frame rate that cannot be kept:
// RK_ERR_VPSS_ILLEGAL_PARAM; another pixel format, or compression:
// RK_ERR_VPSS_NOT_SUPPORT. GetChnAttr before any SetChnAttr: RK_ERR_VPSS_NOT_CONFIG.
RK_S32 RK_MPI_VPSS_SetChnAttr(VPSS_GRP grp, VPSS_CHN chn, const VPSS_CHN_ATTR_S *attr);
RK_S32 RK_MPI_VPSS_GetChnAttr(VPSS_GRP grp, VPSS_CHN chn, VPSS_CHN_ATTR_S *attr);
// Enable: RK_ERR_VPSS_NOT_CONFIG without attributes, RK_ERR_VPSS_EXIST when enabled.
// Disable: RK_ERR_VPSS_NOT_PERM when not enabled; the frames not taken are freed, those
// the user holds stay valid until released.
RK_S32 RK_MPI_VPSS_EnableChn(VPSS_GRP grp, VPSS_CHN chn);
RK_S32 RK_MPI_VPSS_DisableChn(VPSS_GRP grp, VPSS_CHN chn);

// Keeps (or stops keeping) a copy of the group's last input picture.
RK_S32 RK_MPI_VPSS_EnableBackupFrame(VPSS_GRP grp);
RK_S32 RK_MPI_VPSS_DisableBackupFrame(VPSS_GRP grp);

// Hands one NV12 picture to a started group (RK_ERR_VPSS_NOT_PERM otherwise) through
// pipe 0; the group copies it, so the caller's frame is its own again once this
// returns. Waits up to `milli_sec` ms (-1: no limit, 0: no wait) while the group still
// has two pictures to process, then answers RK_ERR_VPSS_BUF_FULL. A picture that is
// not NV12 or compressed: RK_ERR_VPSS_NOT_SUPPORT; odd, empty or above the group's
// maximum, strides below the size, or not inside its buffer block:
// RK_ERR_VPSS_ILLEGAL_PARAM.
RK_S32 RK_MPI_VPSS_SendFrame(VPSS_GRP grp, VPSS_GRP_PIPE pipe, const VIDEO_FRAME_INFO_S *frame,
                             RK_S32 milli_sec);

// Takes the channel's oldest queued frame, waiting up to `milli_sec` ms (-1: no limit,
// 0: no wait); RK_ERR_VPSS_BUF_EMPTY when none came in time, RK_ERR_VPSS_NOT_PERM when
// the channel is (or becomes) disabled. While the user holds the channel's depth of
// frames it waits the same way, for one of them to be released (by another thread).
RK_S32 RK_MPI_VPSS_GetChnFrame(VPSS_GRP grp, VPSS_CHN chn, VIDEO_FRAME_INFO_S *frame,
                               RK_S32 milli_sec);
// Gives a frame from GetChnFrame back, also after its channel or group has gone;
// RK_ERR_VPSS_ILLEGAL_PARAM for a frame that the user does not hold.
RK_S32 RK_MPI_VPSS_ReleaseChnFrame(VPSS_GRP grp, VPSS_CHN chn, const VIDEO_FRAME_INFO_S *frame);

#ifdef __cplusplus
}
#endif
