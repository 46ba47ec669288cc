// Picture buffer sizes.

#include "mpi_cal.h"
#include "mpi_errno.h"

#include "fault_inject.h"

namespace {

// Larger pictures than this are refused rather than overflowing 32-bit sizes.
constexpr RK_U32 kMaxSide = 16384;

// Bytes a pixel for the packed formats, 0 for the others.
RK_U32 packed_bytes_per_pixel(PIXEL_FORMAT_E format)
{
    // Only the packed RGB formats listed here have a fixed size per pixel; anything else makes the
    // caller refuse the format.
    switch (format) {
    case RK_FMT_ARGB8888:
    case RK_FMT_ABGR8888:
    case RK_FMT_BGRA8888:
    case RK_FMT_RGBA8888:
        return 4;
    case RK_FMT_RGB888:
    case RK_FMT_BGR888:
        return 3;
    default:
        return 0;
    }
}

} // namespace

extern "C" RK_S32 RK_MPI_CAL_COMM_GetPicBufferSize(const PIC_BUF_ATTR_S *attr, MB_PIC_CAL_S *cal)
{
    long long code = 0;
    // When fault_take reports an injected fault, its code is returned in place of any real check.
    if (fault_take("RK_MPI_CAL_COMM_GetPicBufferSize", &code))
        return static_cast<RK_S32>(code);
    if (attr == nullptr || cal == nullptr)
        return RK_ERR_SYS_NULL_PTR;
    const RK_U32 w = attr->u32Width, h = attr->u32Height;
    // The side limit keeps every product within 32 bits: 16384 × 16384 × 4 bytes is 2^30.
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide)
        return RK_ERR_SYS_ILLEGAL_PARAM;
    if (attr->enCompMode != COMPRESS_MODE_NONE)
        return RK_ERR_SYS_NOT_SUPPORT;

    RK_U32 size = 0;
    if (attr->enPixelFormat == RK_FMT_YUV420SP || attr->enPixelFormat == RK_FMT_YUV420SP_VU) {
        // Odd sides round up for the half-size chroma plane. Example: 5×3 NV12 gives chroma 3×2,
        // so the size is 15 + 2 × 6 = 27 bytes.
        const RK_U32 chroma_w = (w + 1) / 2, chroma_h = (h + 1) / 2;
        size = w * h + 2 * chroma_w * chroma_h;
    } else if (RK_U32 bpp = packed_bytes_per_pixel(attr->enPixelFormat)) {
        size = w * h * bpp;
    } else {
        return RK_ERR_SYS_NOT_SUPPORT;
    }
    cal->u32MBSize = size;
    // Rows carry no padding, so the stride in pixels is just the width.
    cal->u32VirWidth = w;
    cal->u32VirHeight = h;
    return RK_SUCCESS;
}
