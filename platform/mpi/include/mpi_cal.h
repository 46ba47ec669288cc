#pragma once
// Picture buffer size calculation.

#include "mpi_types.h"

typedef struct rkPIC_BUF_ATTR_S {
    RK_U32 u32Width;
    RK_U32 u32Height;
    PIXEL_FORMAT_E enPixelFormat;
    COMPRESS_MODE_E enCompMode;
} PIC_BUF_ATTR_S;

typedef struct rkMB_PIC_CAL_S {
    RK_U32 u32MBSize;    // bytes the picture needs
    RK_U32 u32VirWidth;  // row stride in pixels
    RK_U32 u32VirHeight; // rows per plane
} MB_PIC_CAL_S;

#ifdef __cplusplus
extern "C" {
#endif

// Fills *cal for an uncompressed picture. NV12 takes a full-size luma plane and a
// half-height interleaved chroma plane (odd sizes rounded up); 32-bit RGB formats
// take four bytes a pixel, 24-bit ones three. Rows are not padded. Unsupported
// formats and compression modes get RK_ERR_SYS_NOT_SUPPORT, a zero or oversized
// picture RK_ERR_SYS_ILLEGAL_PARAM, null pointers RK_ERR_SYS_NULL_PTR.
RK_S32 RK_MPI_CAL_COMM_GetPicBufferSize(const PIC_BUF_ATTR_S *attr, MB_PIC_CAL_S *cal);

#ifdef __cplusplus
}
#endif
