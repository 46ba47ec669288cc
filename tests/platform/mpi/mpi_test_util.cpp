/*
 * Builds camera-input channel attributes and brings a camera device, its pipe binding and one
 * channel up in the order the calls need, stopping at the first failure. It also checks a luma
 * plane for the corner marker.
 */
#include "mpi_test_util.h"

VI_CHN_ATTR_S test_vi_attr(RK_U32 width, RK_U32 height, RK_U32 buf_count)
{
    VI_CHN_ATTR_S attr{};
    attr.stSize = SIZE_S{width, height};
    attr.enPixelFormat = RK_FMT_YUV420SP;
    attr.enCompressMode = COMPRESS_MODE_NONE;
    attr.u32Depth = 1;
    attr.stFrameRate = FRAME_RATE_CTRL_S{-1, -1};
    attr.stIspOpt.u32BufCount = buf_count;
    attr.stIspOpt.enMemoryType = VI_V4L2_MEMORY_TYPE_DMABUF;
    return attr;
}

RK_S32 test_vi_bring_up(VI_DEV dev, VI_CHN chn, const VI_CHN_ATTR_S &attr)
{
    VI_DEV_ATTR_S dev_attr{};
    // Each later step runs only if every earlier one succeeded, so the returned code is the first
    // failure.
    RK_S32 ret = RK_MPI_VI_SetDevAttr(dev, &dev_attr);
    if (ret == RK_SUCCESS)
        ret = RK_MPI_VI_EnableDev(dev);
    VI_DEV_BIND_PIPE_S bind{};
    bind.u32Num = 1;
    bind.PipeId[0] = dev;
    if (ret == RK_SUCCESS)
        ret = RK_MPI_VI_SetDevBindPipe(dev, &bind);
    if (ret == RK_SUCCESS)
        ret = RK_MPI_VI_SetChnAttr(dev, chn, &attr);
    if (ret == RK_SUCCESS)
        ret = RK_MPI_VI_EnableChn(dev, chn);
    return ret;
}

bool test_marker_at_top_left(const RK_U8 *luma, RK_U32 stride, RK_U32 side)
{
    // For side 64, the edge sample is at row 8, column 8 and the centre sample at row 32, column
    // 32.
    const RK_U8 edge = luma[(side / 8) * stride + side / 8];
    const RK_U8 centre = luma[(side / 2) * stride + side / 2];
    return edge < 40 && centre > 200;
}
