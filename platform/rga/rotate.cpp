// Rotation of NV12 pictures by quarter turns, with libyuv's vector routines for both
// planes. A rotation onto a destination of another size scales first and turns the
// scaled picture, so the turn, the slower of the two, moves no more than it must.

#include "rga_image.h"
#include "rga_ops.h"

#include "fault_inject.h"

#include <libyuv/planar_functions.h>
#include <libyuv/rotate.h>

#include <algorithm>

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

// Source chroma columns turned per strip: the strip's two split planes stay in the
// cache until they are merged into the destination.
constexpr int kStripColumns = 64;

// A quarter turn of the interleaved chroma plane. libyuv turns Cb Cr pairs only by
// splitting them into two planes; the split rows are merged back strip by strip.
IM_STATUS chroma_quarter_turn(const Image &src, const Image &dst, const Turn &turn)
{
    const int cw = src.width / 2, ch = src.height / 2; // source chroma pairs
    uint8_t *planes = scratch_take(Scratch::Band, static_cast<size_t>(2) * kStripColumns * ch);
    if (planes == nullptr)
        return IM_STATUS_OUT_OF_MEMORY;
    uint8_t *cb = planes, *cr = planes + static_cast<size_t>(kStripColumns) * ch;
    const bool clockwise = turn.mode == libyuv::kRotate90;
    for (int c0 = 0; c0 < cw; c0 += kStripColumns) {
        const int k = std::min(kStripColumns, cw - c0);
        const uint8_t *from = src.chroma + static_cast<ptrdiff_t>(c0) * 2;
        // Source column c becomes destination row c (clockwise) or cw - 1 - c.
        const int first_row = clockwise ? c0 : cw - c0 - k;
        if (clockwise)
            libyuv::SplitRotateUV90(from, src.stride, cb, ch, cr, ch, k, ch);
        else
            libyuv::SplitRotateUV270(from, src.stride, cb, ch, cr, ch, k, ch);
        libyuv::MergeUVPlane(cb, ch, cr, ch, dst.chroma + static_cast<ptrdiff_t>(first_row) * dst.stride,
                             dst.stride, ch, k);
    }
    return IM_STATUS_SUCCESS;
}

// Turns `src` into `dst`, which has the turned size.
IM_STATUS nv12_turn(const Image &src, const Image &dst, const Turn &turn)
{
    libyuv::RotatePlane(src.pixels, src.stride, dst.pixels, dst.stride, src.width, src.height,
                        turn.mode);
    if (turn.swaps_sides)
        return chroma_quarter_turn(src, dst, turn);
    // A half turn mirrors each pair row and takes the rows bottom up.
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
