// Rotation of NV12 pictures: quarter turns block by block in vector registers, half
// turns with libyuv's mirroring. A rotation onto a destination of another size scales
// first and turns the scaled picture, so that the turn moves no more than it must.

#include "rga_image.h"
#include "rga_ops.h"
#include "rga_turn_blocks.h"

#include "fault_inject.h"

#include <libyuv/planar_functions.h>
#include <libyuv/rotate.h>

namespace rga {

namespace {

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

// Turns `src` into `dst`, which has the turned size.
IM_STATUS nv12_turn(const Image &src, const Image &dst, const Turn &turn)
{
    if (turn.swaps_sides) {
        const bool clockwise = turn.mode == libyuv::kRotate90;
        plane_quarter_turn(src.luma_plane(), dst.luma_plane(), 1, clockwise);
        plane_quarter_turn(src.chroma_plane(), dst.chroma_plane(), 2, clockwise);
        return IM_STATUS_SUCCESS;
    }
    // A half turn mirrors each row and takes the rows bottom up.
    libyuv::RotatePlane(src.pixels, src.stride, dst.pixels, dst.stride, src.width, src.height,
                        turn.mode);
    libyuv::MirrorUVPlane(src.chroma, src.stride, dst.chroma, dst.stride, src.width / 2,
                          -(src.height / 2));
    return IM_STATUS_SUCCESS;
}

IM_STATUS rotate(const rga_buffer_t &src_buf, const rga_buffer_t &dst_buf, int rotation)
{
    const Turn *turn = turn_find(rotation);
    if (turn == nullptr)
        return IM_STATUS_INVALID_PARAM;
    Image src, dst;
    IM_STATUS status = image_open(src_buf, &src);
    if (status == IM_STATUS_SUCCESS)
        status = image_open(dst_buf, &dst);
    if (status != IM_STATUS_SUCCESS)
        return status;
    if (src.format != RK_FORMAT_YCbCr_420_SP || dst.format != RK_FORMAT_YCbCr_420_SP)
        return IM_STATUS_NOT_SUPPORTED;
    // The destination's picture before the turn.
    const int unturned_w = turn->swaps_sides ? dst.height : dst.width;
    const int unturned_h = turn->swaps_sides ? dst.width : dst.height;
    if (unturned_w == src.width && unturned_h == src.height)
        return nv12_turn(src, dst, *turn);
    Image scaled;
    status = image_scratch(Scratch::Scaled, src.format, unturned_w, unturned_h, &scaled);
    if (status == IM_STATUS_SUCCESS)
        status = image_scale(src, scaled);
    return status == IM_STATUS_SUCCESS ? nv12_turn(scaled, dst, *turn) : status;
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
