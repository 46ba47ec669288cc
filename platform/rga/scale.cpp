// Whole-image scaling, exact on flat colours: libyuv's filtered ARGB and interleaved
// UV scalers round every channel down by a level or two, so NV12 chroma is split and
// scaled plane by plane (or taken by the exact two-thirds path, the panel's common
// case), and BGRA pictures are scaled by nearest pixel (filtering
// straight-alpha pixels would also bleed the colour of transparent ones into their
// neighbours).

#include "rga_image.h"
#include "rga_scale_thirds.h"

#include <libyuv/planar_functions.h>
#include <libyuv/scale.h>
#include <libyuv/scale_argb.h>

namespace rga {

namespace {

// The general path for chroma: split into Cb and Cr planes, scale each, merge.
IM_STATUS chroma_scale_split(const Image &src, const Image &dst)
{
    int src_cw = chroma_side(src.width), src_ch = chroma_side(src.height);
    int dst_cw = chroma_side(dst.width), dst_ch = chroma_side(dst.height);
    size_t src_plane = static_cast<size_t>(src_cw) * src_ch;
    size_t dst_plane = static_cast<size_t>(dst_cw) * dst_ch;
    uint8_t *planes = scratch_take(Scratch::Planes, 2 * (src_plane + dst_plane));
    if (planes == nullptr)
        return IM_STATUS_OUT_OF_MEMORY;
    uint8_t *src_u = planes, *src_v = src_u + src_plane;
    uint8_t *dst_u = src_v + src_plane, *dst_v = dst_u + dst_plane;
    libyuv::SplitUVPlane(src.chroma, src.stride, src_u, src_cw, src_v, src_cw, src_cw, src_ch);
    libyuv::ScalePlane(src_u, src_cw, src_cw, src_ch, dst_u, dst_cw, dst_cw, dst_ch,
                       libyuv::kFilterBilinear);
    libyuv::ScalePlane(src_v, src_cw, src_cw, src_ch, dst_v, dst_cw, dst_cw, dst_ch,
                       libyuv::kFilterBilinear);
    libyuv::MergeUVPlane(dst_u, dst_cw, dst_v, dst_cw, dst.chroma, dst.stride, dst_cw, dst_ch);
    return IM_STATUS_SUCCESS;
}

IM_STATUS nv12_scale(const Image &src, const Image &dst)
{
    if (!plane_scale_thirds(src.luma_plane(), dst.luma_plane(), 1))
        libyuv::ScalePlane(src.pixels, src.stride, src.width, src.height, dst.pixels, dst.stride,
                           dst.width, dst.height, libyuv::kFilterBilinear);
    if (plane_scale_thirds(src.chroma_plane(), dst.chroma_plane(), 2))
        return IM_STATUS_SUCCESS;
    return chroma_scale_split(src, dst);
}

} // namespace

IM_STATUS image_scale(const Image &src, const Image &dst)
{
    if (src.format == RK_FORMAT_YCbCr_420_SP)
        return nv12_scale(src, dst);
    libyuv::ARGBScale(src.pixels, src.stride, src.width, src.height, dst.pixels, dst.stride,
                      dst.width, dst.height, libyuv::kFilterNone);
    return IM_STATUS_SUCCESS;
}

IM_STATUS image_scratch(Scratch use, int format, int width, int height, Image *out)
{
    bool nv12 = format == RK_FORMAT_YCbCr_420_SP;
    int stride = nv12 ? 2 * chroma_side(width) : width * 4;
    size_t rows = nv12 ? static_cast<size_t>(height) + chroma_side(height) : height;
    uint8_t *bytes = scratch_take(use, static_cast<size_t>(stride) * rows);
    if (bytes == nullptr)
        return IM_STATUS_OUT_OF_MEMORY;
    *out = Image{};
    out->pixels = bytes;
    out->chroma = nv12 ? bytes + static_cast<size_t>(stride) * height : nullptr;
    out->width = width;
    out->height = height;
    out->stride = stride;
    out->format = format;
    return IM_STATUS_SUCCESS;
}

IM_STATUS image_fit(const Image &src, int width, int height, Scratch use, Image *out)
{
    if (src.width == width && src.height == height) {
        *out = src;
        return IM_STATUS_SUCCESS;
    }
    Image made;
    IM_STATUS status = image_scratch(use, src.format, width, height, &made);
    if (status == IM_STATUS_SUCCESS)
        status = image_scale(src, made);
    if (status == IM_STATUS_SUCCESS)
        *out = made;
    return status;
}

} // namespace rga
