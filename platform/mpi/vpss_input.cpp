// Input pictures of a processing group.

#include "vpss_input.h"

#include "mb_internal.h"

#include <libyuv/planar_functions.h>

namespace {

// Strides past this are taken for garbage rather than a picture.
constexpr RK_U32 kMaxStride = 4 * VPSS_MAX_SIDE;

// A frame's stride or rows, where 0 stands for the picture's own.
RK_U32 or_size(RK_U32 vir, RK_U32 size)
{
    // For example vir 0 with size 640 gives 640; vir 704 stays 704.
    return vir == 0 ? size : vir;
}

} // namespace

RK_S32 vpss_input_check(const VIDEO_FRAME_S &frame, const VPSS_GRP_ATTR_S &grp, Nv12View *view)
{
    if (frame.enPixelFormat != RK_FMT_YUV420SP || frame.enCompressMode != COMPRESS_MODE_NONE)
        return RK_ERR_VPSS_NOT_SUPPORT;
    const RK_U32 width = frame.u32Width, height = frame.u32Height;
    // NV12 chroma is half size in both directions, so odd sides are refused.
    if (width == 0 || height == 0 || (width | height) % 2 != 0 || width > grp.u32MaxW ||
        height > grp.u32MaxH)
        return RK_ERR_VPSS_ILLEGAL_PARAM;
    const RK_U32 stride = or_size(frame.u32VirWidth, width);
    const RK_U32 rows = or_size(frame.u32VirHeight, height);
    // Capping the stride keeps the size products below within range of the 64-bit check.
    if (stride < width || rows < height || stride > kMaxStride)
        return RK_ERR_VPSS_ILLEGAL_PARAM;
    size_t size = 0;
    const auto *base = static_cast<const RK_U8 *>(mb_block_addr(frame.pMbBlk, &size));
    // The Y plane takes stride*rows and the UV plane stride*height/2: stride 640, rows 480, height
    // 480 needs 640*720 = 460800 bytes.
    const RK_U64 needed = static_cast<RK_U64>(stride) * (rows + height / 2);
    if (base == nullptr || needed > size)
        return RK_ERR_VPSS_ILLEGAL_PARAM;
    // The UV plane begins after the padded rows, not after height.
    const RK_U8 *uv = base + static_cast<size_t>(stride) * rows;
    *view = Nv12View{base, uv, static_cast<int>(stride), static_cast<int>(width),
                     static_cast<int>(height)};
    return RK_SUCCESS;
}

void VpssInput::assign(const Nv12View &picture, const VIDEO_FRAME_S &frame)
{
    width = picture.width;
    height = picture.height;
    seq = frame.u32TimeRef;
    pts = frame.u64PTS;
    // A tight copy, width*height*3/2 bytes: 640x480 gives 460800.
    nv12.resize(static_cast<size_t>(width) * height * 3 / 2);
    RK_U8 *uv = nv12.data() + static_cast<size_t>(width) * height;
    // The copy drops the stride padding; the source's UV plane uses the same stride as Y.
    libyuv::NV12Copy(picture.y, picture.stride, picture.uv, picture.stride, nv12.data(), width, uv,
                     width, width, height);
}

Nv12View VpssInput::view() const
{
    // The copy is tight, so the stride equals the width.
    return Nv12View{nv12.data(), nv12.data() + static_cast<size_t>(width) * height, width, width,
                    height};
}
