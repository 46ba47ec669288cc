#pragma once
// Video processing (VPSS) records: a group takes one input picture and feeds up to
// four channels that scale, crop or convert it. Only the records are offered here.

#include "mpi_types.h"

typedef RK_S32 VPSS_GRP;
typedef RK_S32 VPSS_CHN;

#define VPSS_MAX_CHN_NUM 4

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
    RK_U32 u32MaxW; // largest input picture
    RK_U32 u32MaxH;
    PIXEL_FORMAT_E enPixelFormat;
    DYNAMIC_RANGE_E enDynamicRange;
    FRAME_RATE_CTRL_S stFrameRate;
    COMPRESS_MODE_E enCompressMode;
} VPSS_GRP_ATTR_S;

typedef struct rkVPSS_CHN_ATTR_S {
    VPSS_CHN_MODE_E enChnMode;
    RK_U32 u32Width; // output picture, 0: the input's size
    RK_U32 u32Height;
    VIDEO_FORMAT_E enVideoFormat;
    PIXEL_FORMAT_E enPixelFormat;
    DYNAMIC_RANGE_E enDynamicRange;
    COMPRESS_MODE_E enCompressMode;
    FRAME_RATE_CTRL_S stFrameRate;
    RK_BOOL bMirror;
    RK_BOOL bFlip;
    RK_U32 u32Depth;
    ASPECT_RATIO_S stAspectRatio;
    RK_U32 u32FrameBufCnt;
} VPSS_CHN_ATTR_S;
