#pragma once
// Basic types of the media framework stand-in, shared by every module header.

#include <stdint.h>

typedef uint8_t RK_U8;
typedef uint16_t RK_U16;
typedef uint32_t RK_U32;
typedef uint64_t RK_U64;
typedef int8_t RK_S8;
typedef int16_t RK_S16;
typedef int32_t RK_S32;
typedef int64_t RK_S64;
typedef char RK_CHAR;
typedef float RK_FLOAT;
typedef double RK_DOUBLE;
typedef void RK_VOID;

typedef enum { RK_FALSE = 0, RK_TRUE = 1 } RK_BOOL;

// Module ids: the second byte of an error code, and the module of a bound channel.
typedef enum rkMOD_ID_E {
    RK_ID_CMPI = 0,
    RK_ID_MB = 1,
    RK_ID_SYS = 2,
    RK_ID_RGN = 3,
    RK_ID_VENC = 4,
    RK_ID_VDEC = 5,
    RK_ID_VPSS = 6,
    RK_ID_VGS = 7,
    RK_ID_VI = 8,
    RK_ID_VO = 9,
} MOD_ID_E;

#define RK_SUCCESS 0
#define RK_FAILURE (-1)

// A buffer block: an opaque handle, never dereferenced by callers.
typedef void *MB_BLK;
typedef RK_U32 MB_POOL;
#define MB_INVALID_POOLID ((MB_POOL)-1)
#define MB_INVALID_HANDLE ((MB_BLK)0)

typedef enum {
    RK_FMT_YUV420SP = 0, // NV12: Y plane, then interleaved Cb Cr at half resolution
    RK_FMT_YUV420SP_VU = 1,
    RK_FMT_RGB_BEGIN = 0x10000,
    RK_FMT_RGB888 = 0x10006,
    RK_FMT_BGR888 = 0x10007,
    RK_FMT_ARGB8888 = 0x10010,
    RK_FMT_ABGR8888 = 0x10011,
    RK_FMT_BGRA8888 = 0x10012, // bytes B, G, R, A in memory
    RK_FMT_RGBA8888 = 0x10013,
} PIXEL_FORMAT_E;

typedef enum {
    COMPRESS_MODE_NONE = 0,
    COMPRESS_AFBC_16x16 = 1,
} COMPRESS_MODE_E;

typedef enum {
    VIDEO_FIELD_FRAME = 0,
} VIDEO_FIELD_E;

typedef struct rkSIZE_S {
    RK_U32 u32Width;
    RK_U32 u32Height;
} SIZE_S;

typedef struct rkRECT_S {
    RK_S32 s32X;
    RK_S32 s32Y;
    RK_U32 u32Width;
    RK_U32 u32Height;
} RECT_S;

typedef struct rkFRAME_RATE_CTRL_S {
    RK_S32 s32SrcFrameRate;
    RK_S32 s32DstFrameRate;
} FRAME_RATE_CTRL_S;

// One picture held in a buffer block. The block handle comes first: callers that
// only pass frames around rely on that.
typedef struct rkVIDEO_FRAME_S {
    MB_BLK pMbBlk;
    RK_U32 u32Width;
    RK_U32 u32Height;
    RK_U32 u32VirWidth;  // row stride in pixels
    RK_U32 u32VirHeight; // rows per plane
    VIDEO_FIELD_E enField;
    PIXEL_FORMAT_E enPixelFormat;
    COMPRESS_MODE_E enCompressMode;
    RK_U32 u32TimeRef; // frame sequence number
    RK_U64 u64PTS;     // capture time, microseconds of the monotonic clock
    RK_U64 u64PrivateData;
    RK_U32 u32FrameFlag;
} VIDEO_FRAME_S;

typedef struct rkVIDEO_FRAME_INFO_S {
    VIDEO_FRAME_S stVFrame;
} VIDEO_FRAME_INFO_S;
