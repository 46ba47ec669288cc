/*
 * Builds the records, group set-ups and pictures that the processing-group tests share, and reads
 * frames back out of channels. test_vpss_up takes a group from nothing to started. TestPicture
 * fills one buffer block and stamps each frame taken from it with a number carried in u32TimeRef.
 * test_vpss_drain_until and test_vpss_take_queued read that number back from a channel.
 */
#include "mpi_vpss_test_util.h"

#include "test_wait.h"

#include <cstring>

// A rate of -1 to -1 means no rate control; every field not set here stays zero.
VPSS_GRP_ATTR_S test_vpss_grp_attr(RK_U32 max_w, RK_U32 max_h)
{
    VPSS_GRP_ATTR_S attr{};
    attr.u32MaxW = max_w;
    attr.u32MaxH = max_h;
    attr.enPixelFormat = RK_FMT_YUV420SP;
    attr.stFrameRate = FRAME_RATE_CTRL_S{-1, -1};
    attr.enCompressMode = COMPRESS_MODE_NONE;
    return attr;
}

VPSS_CHN_ATTR_S test_vpss_chn_attr(RK_U32 width, RK_U32 height, RK_U32 buf_count)
{
    VPSS_CHN_ATTR_S attr{};
    attr.u32Width = width;
    attr.u32Height = height;
    attr.enPixelFormat = RK_FMT_YUV420SP;
    attr.stFrameRate = FRAME_RATE_CTRL_S{-1, -1};
    attr.u32FrameBufCnt = buf_count;
    return attr;
}

// Channel i gets chns[i]. The first failing step ends the set-up and its code is returned, leaving
// the group created and possibly part set up. An empty list gives a started group with no
// channels.
RK_S32 test_vpss_up(VPSS_GRP grp, const VPSS_GRP_ATTR_S &attr,
                    const std::vector<VPSS_CHN_ATTR_S> &chns)
{
    RK_S32 ret = RK_MPI_VPSS_CreateGrp(grp, &attr);
    for (size_t i = 0; ret == RK_SUCCESS && i < chns.size(); ++i) {
        const VPSS_CHN chn = static_cast<VPSS_CHN>(i);
        ret = RK_MPI_VPSS_SetChnAttr(grp, chn, &chns[i]);
        if (ret == RK_SUCCESS)
            ret = RK_MPI_VPSS_EnableChn(grp, chn);
    }
    return ret == RK_SUCCESS ? RK_MPI_VPSS_StartGrp(grp) : ret;
}

TestPicture::TestPicture(RK_U32 width, RK_U32 height, RK_U8 y, RK_U8 u, RK_U8 v)
    : width_(width), height_(height)
{
    // NV12 layout: width * height luma bytes, then half as many bytes of interleaved u, v pairs. A
    // 64 x 64 picture takes 4096 + 2048 = 6144 bytes.
    const size_t luma = static_cast<size_t>(width) * height;
    // On failure blk_ stays null and no pixels are written.
    if (RK_MPI_SYS_MmzAlloc(&blk_, nullptr, nullptr, static_cast<RK_U32>(luma * 3 / 2)) != 0)
        return;
    auto *pixels = static_cast<RK_U8 *>(RK_MPI_MB_Handle2VirAddr(blk_));
    memset(pixels, y, luma);
    for (size_t i = 0; i < luma / 2; i += 2) {
        pixels[luma + i] = u;
        pixels[luma + i + 1] = v;
    }
}

TestPicture::~TestPicture()
{
    RK_MPI_SYS_MmzFree(blk_); // already gone when the framework went down first
}

VIDEO_FRAME_INFO_S TestPicture::frame(RK_U32 seq) const
{
    VIDEO_FRAME_INFO_S frame{};
    VIDEO_FRAME_S &f = frame.stVFrame;
    f.pMbBlk = blk_;
    f.u32Width = f.u32VirWidth = width_;
    f.u32Height = f.u32VirHeight = height_;
    f.enPixelFormat = RK_FMT_YUV420SP;
    f.u32TimeRef = seq;
    // u32TimeRef carries seq and the PTS grows by 1000 per frame, so frame 5 has PTS 5000.
    f.u64PTS = 1000u * seq;
    return frame;
}

RK_S32 TestPicture::send(VPSS_GRP grp, RK_U32 seq) const
{
    const VIDEO_FRAME_INFO_S f = frame(seq);
    return RK_MPI_VPSS_SendFrame(grp, 0, &f, -1);
}

bool test_vpss_drain_until(VPSS_GRP grp, VPSS_CHN chn, RK_U32 seq)
{
    VIDEO_FRAME_INFO_S frame{};
    // Each wait lasts up to test_wait::kDeadlineMs. A failed get, timed out or otherwise, ends the
    // drain with false. Each frame is given back before the comparison, so its buffer returns to
    // the channel.
    while (RK_MPI_VPSS_GetChnFrame(grp, chn, &frame, test_wait::kDeadlineMs) == RK_SUCCESS) {
        const RK_U32 got = frame.stVFrame.u32TimeRef;
        RK_MPI_VPSS_ReleaseChnFrame(grp, chn, &frame);
        if (got == seq)
            return true;
    }
    return false;
}

std::vector<RK_U32> test_vpss_take_queued(VPSS_GRP grp, VPSS_CHN chn)
{
    std::vector<RK_U32> seqs;
    VIDEO_FRAME_INFO_S frame{};
    // A timeout of 0 stops at the first empty queue; the numbers come back in the order they were
    // taken.
    while (RK_MPI_VPSS_GetChnFrame(grp, chn, &frame, 0) == RK_SUCCESS) {
        seqs.push_back(frame.stVFrame.u32TimeRef);
        RK_MPI_VPSS_ReleaseChnFrame(grp, chn, &frame);
    }
    return seqs;
}
