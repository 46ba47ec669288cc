// Rotation of NV12 pictures by quarter turns.

#include "rga_image.h"
#include "rga_ops.h"

#include "fault_inject.h"

#include <libyuv/rotate.h>

namespace rga
{

namespace
{

struct Turn {
    int code;
    libyuv::RotationMode mode;
    bool swaps_sides;
};

constexpr Turn kTurns[] = {
    {IM_HAL_TRANSFORM_ROT_90, libyuv::kRotate90, true},
    {IM_HAL_TRANSFORM_ROT_180, libyuv::kRotate180, false},
    {IM_HAL_TRANSFORM_ROT_270, libyuv::kRotate270, true},
};

const Turn *turn_find(int code)
{
    for (const Turn &turn : kTurns)
        if (turn.code == code)
            return &turn;
    return nullptr;
}

// Turns `src` into `dst`, which has the turned size. Each Cb Cr pair moves as one
// 16-bit sample, so the chroma plane turns in one pass without being split.
void nv12_turn(const Image &src, const Image &dst, libyuv::RotationMode mode)
{
    libyuv::RotatePlane(src.pixels, src.stride, dst.pixels, dst.stride, src.width, src.height,
                        mode);
    // Chroma rows start at even offsets of page-aligned buffers: 16-bit aligned.
    libyuv::RotatePlane_16(reinterpret_cast<const uint16_t *>(src.chroma), src.stride / 2,
                           reinterpret_cast<uint16_t *>(dst.chroma), dst.stride / 2, src.width / 2,
                           src.height / 2, mode);
}

IM_STATUS rotate(const rga_buffer_t &src_buf, const rga_buffer_t &dst_buf, int rotation)
{
    const Turn *turn = turn_find(rotation);
    if (turn == nullptr)
        return IM_STATUS_INVALID_PARAM;
    Image src, dst;
    IM_STATUS status = image_open(src_buf, Access::Read, Scratch::ImageA, &src);
    if (status == IM_STATUS_SUCCESS)
        status = image_open(dst_buf, Access::Write, Scratch::ImageDst, &dst);
    if (status != IM_STATUS_SUCCESS)
        return status;
    if (src.format != RK_FORMAT_YCbCr_420_SP || dst.format != RK_FORMAT_YCbCr_420_SP)
        return IM_STATUS_NOT_SUPPORTED;
    int turned_w = turn->swaps_sides ? src.height : src.width;
    int turned_h = turn->swaps_sides ? src.width : src.height;
    if (turned_w == dst.width && turned_h == dst.height) {
        nv12_turn(src, dst, turn->mode);
        return image_commit(dst);
    }
    Image turned;
    status = image_scratch(Scratch::Turned, src.format, turned_w, turned_h, &turned);
    if (status != IM_STATUS_SUCCESS)
        return status;
    nv12_turn(src, turned, turn->mode);
    status = image_scale(turned, dst);
    return status == IM_STATUS_SUCCESS ? image_commit(dst) : status;
}

} // namespace

} // namespace rga

extern "C" IM_STATUS imrotate_t(const rga_buffer_t src, rga_buffer_t dst, int rotation, int sync)
{
    (void)sync; // every job finishes before the call returns
    long long code = 0;
    if (fault_take("imrotate_t", &code))
        return static_cast<IM_STATUS>(code);
    return rga::rotate(src, dst, rotation);
}
