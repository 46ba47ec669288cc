#pragma once
// Video input (VI): camera devices, their pipes and capture channels.
//
// Device ids 0 and 1 are the board's two sensors. A device goes unconfigured ->
// configured (SetDevAttr) -> enabled (EnableDev) -> bound to a pipe (SetDevBindPipe).
// Channels of a pipe capture the sensor's pictures once their attributes are set and
// they are enabled: every frame lands in a queue as deep as the channel's buffer
// count. A frame taken with GetChnFrame keeps its buffer block until it is given back
// with ReleaseChnFrame; when the queue is full the oldest frame not yet taken is
// dropped. All functions are thread-safe.

#include "mpi_types.h"

typedef RK_S32 VI_DEV;
typedef RK_S32 VI_PIPE;
typedef RK_S32 VI_CHN;

#define VI_MAX_DEV_NUM 2
#define VI_MAX_PIPE_NUM 2
#define VI_MAX_CHN_NUM 4
#define VI_MAX_BUF_CNT 16
#define VI_ENTITY_NAME_LEN 32
#define VI_FILE_PATH_LEN 128

// Device attributes. The sensors describe themselves, so every member is reserved
// and an all-zero record is the one to pass.
typedef struct rkVI_DEV_ATTR_S {
    RK_U32 au32Reserved[16];
} VI_DEV_ATTR_S;

// Pipes that one device feeds: u32Num ids in PipeId.
typedef struct rkVI_DEV_BIND_PIPE_S {
    RK_U32 u32Num;
    VI_PIPE PipeId[VI_MAX_PIPE_NUM];
} VI_DEV_BIND_PIPE_S;

// How the capture buffers are shared with the driver.
typedef enum {
    VI_V4L2_MEMORY_TYPE_MMAP = 1,
    VI_V4L2_MEMORY_TYPE_USERPTR = 2,
    VI_V4L2_MEMORY_TYPE_OVERLAY = 3,
    VI_V4L2_MEMORY_TYPE_DMABUF = 4,
} VI_V4L2_MEMORY_TYPE;

// Options of the capture node behind a channel.
typedef struct rkVI_ISP_OPT_S {
    RK_U32 u32BufCount;                      // capture buffers = queue depth, 1..VI_MAX_BUF_CNT
    RK_U32 u32BufSize;                       // 0: computed from size and format
    VI_V4L2_MEMORY_TYPE enMemoryType;        // 0 is taken as DMABUF
    RK_CHAR aEntityName[VI_ENTITY_NAME_LEN]; // capture node name, empty for the default
    RK_BOOL bNoUseLibV4L2;
    SIZE_S stMaxSize;
} VI_ISP_OPT_S;

typedef struct rkVI_CHN_ATTR_S {
    SIZE_S stSize;                  // picture size, at most the sensor's 1920x1080
    PIXEL_FORMAT_E enPixelFormat;   // RK_FMT_YUV420SP only
    COMPRESS_MODE_E enCompressMode; // COMPRESS_MODE_NONE only
    RK_U32 u32Depth;                // frames the user may hold at once
    FRAME_RATE_CTRL_S stFrameRate;  // -1/-1: the sensor's own rate
    VI_ISP_OPT_S stIspOpt;
    RK_BOOL bMirror;
    RK_BOOL bFlip;
} VI_CHN_ATTR_S;

// Capture of a channel's frames to a file: the next u32FileSize bytes worth of whole
// frames go to aFilePath/aFileName (raw pictures, one after the other).
typedef struct rkVI_SAVE_FILE_INFO_S {
    RK_BOOL bCfg; // enable flag: RK_FALSE stops a running capture
    RK_CHAR aFilePath[VI_FILE_PATH_LEN];
    RK_CHAR aFileName[VI_FILE_PATH_LEN];
    RK_U32 u32FileSize;
} VI_SAVE_FILE_INFO_S;

typedef struct rkVI_CHN_STATUS_S {
    RK_BOOL bEnable;
    RK_U32 u32FrameRate;       // frames a second the channel receives
    RK_U32 u32CurFrameID;      // sequence number of the last frame received
    RK_U32 u32InputLostFrame;  // frames not received (frozen channel)
    RK_U32 u32OutputLostFrame; // frames dropped from a full queue
    RK_U32 u32VbFail;          // frames lost for want of a buffer
    SIZE_S stSize;             // picture size of the channel's frames
} VI_CHN_STATUS_S;

#ifdef __cplusplus
extern "C" {
#endif

// Device. GetDevAttr on a device without attributes answers
// RK_ERR_MAKE(RK_ID_VI, RK_ERR_NOT_CONFIG) (0xA0088007). GetDevIsEnable answers 0 for
// an enabled device and a code otherwise. A device is disabled only after all its
// channels are.
RK_S32 RK_MPI_VI_SetDevAttr(VI_DEV dev, const VI_DEV_ATTR_S *attr);
RK_S32 RK_MPI_VI_GetDevAttr(VI_DEV dev, VI_DEV_ATTR_S *attr);
RK_S32 RK_MPI_VI_EnableDev(VI_DEV dev);
RK_S32 RK_MPI_VI_DisableDev(VI_DEV dev);
RK_S32 RK_MPI_VI_GetDevIsEnable(VI_DEV dev);
RK_S32 RK_MPI_VI_SetDevBindPipe(VI_DEV dev, const VI_DEV_BIND_PIPE_S *bind);
RK_S32 RK_MPI_VI_GetDevBindPipe(VI_DEV dev, VI_DEV_BIND_PIPE_S *bind);

// Channel. Attributes are set while the channel is disabled; enabling starts the
// capture, disabling stops it and frees the frames that were never taken (frames the
// user still holds stay valid until released).
RK_S32 RK_MPI_VI_SetChnAttr(VI_PIPE pipe, VI_CHN chn, const VI_CHN_ATTR_S *attr);
RK_S32 RK_MPI_VI_GetChnAttr(VI_PIPE pipe, VI_CHN chn, VI_CHN_ATTR_S *attr);
RK_S32 RK_MPI_VI_EnableChn(VI_PIPE pipe, VI_CHN chn);
RK_S32 RK_MPI_VI_DisableChn(VI_PIPE pipe, VI_CHN chn);

// A frozen channel receives no new frame; what is queued can still be taken.
RK_S32 RK_MPI_VI_SetChnFreeze(VI_PIPE pipe, VI_CHN chn, RK_BOOL freeze);

// Starts (bCfg true) or stops writing the channel's frames to a file.
RK_S32 RK_MPI_VI_ChnSaveFile(VI_PIPE pipe, VI_CHN chn, VI_SAVE_FILE_INFO_S *info);

// Takes the oldest queued frame, waiting up to `milli_sec` ms (-1: no limit, 0: no
// wait); RK_ERR_MAKE(RK_ID_VI, RK_ERR_BUF_EMPTY) when none came in time.
RK_S32 RK_MPI_VI_GetChnFrame(VI_PIPE pipe, VI_CHN chn, VIDEO_FRAME_INFO_S *frame, RK_S32 milli_sec);
// Gives a frame from GetChnFrame back; its block is then free for the capture.
RK_S32 RK_MPI_VI_ReleaseChnFrame(VI_PIPE pipe, VI_CHN chn, const VIDEO_FRAME_INFO_S *frame);

RK_S32 RK_MPI_VI_QueryChnStatus(VI_PIPE pipe, VI_CHN chn, VI_CHN_STATUS_S *status);

#ifdef __cplusplus
}
#endif
