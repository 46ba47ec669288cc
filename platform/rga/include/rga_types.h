#pragma once
// Types, constants and status codes of the 2D engine's im2d interface.

#include <stdint.h>

// An imported buffer; 0 is no buffer.
typedef int rga_buffer_handle_t;

// Result of every im2d operation. Success is 1 or 2; failures are 0 or negative.
typedef enum {
    IM_STATUS_NOERROR = 2,
    IM_STATUS_SUCCESS = 1,
    IM_STATUS_FAILED = 0,
    IM_STATUS_NOT_SUPPORTED = -1,
    IM_STATUS_OUT_OF_MEMORY = -2,
    IM_STATUS_INVALID_PARAM = -3,
    IM_STATUS_ILLEGAL_PARAM = -4,
    IM_STATUS_ERROR_VERSION = -5,
} IM_STATUS;

// Pixel formats the engine takes here.
typedef enum {
    RK_FORMAT_BGRA_8888 = 0x3 << 8,    // bytes B, G, R, A in memory, straight alpha
    RK_FORMAT_YCbCr_420_SP = 0xa << 8, // NV12: luma plane, then interleaved Cb Cr
} RgaSURF_FORMAT;

// Usage bits of an operation: transforms, then Porter-Duff blend modes.
typedef enum {
    IM_HAL_TRANSFORM_ROT_90 = 1 << 0, // clockwise
    IM_HAL_TRANSFORM_ROT_180 = 1 << 1,
    IM_HAL_TRANSFORM_ROT_270 = 1 << 2,
    IM_ALPHA_BLEND_SRC_OVER = 1 << 6,
    IM_ALPHA_BLEND_SRC = 1 << 7,
    IM_ALPHA_BLEND_DST_OVER = 1 << 13,
    IM_ALPHA_BLEND_MASK = 0x1ffc0, // every blend mode bit, supported or not
    IM_SYNC = 1 << 19,
} IM_USAGE;

// What importbuffer_fd needs to know of the buffer behind a descriptor.
typedef struct {
    uint32_t width;
    uint32_t height;
    uint32_t format;
} im_handle_param_t;

// One image as the operations take it: an imported buffer seen as a picture of
// width x height pixels inside rows of wstride pixels, hstride rows per plane.
// An all-zero record is "no image".
typedef struct {
    int width;
    int height;
    int wstride;
    int hstride;
    int format;
    rga_buffer_handle_t handle;
} rga_buffer_t;
