// Rotation of NV12 pictures by quarter turns, with libyuv's vector routines for both
// planes. A rotation onto a destination of another size scales first and turns the
// scaled picture, so that the turn, the slower of the two, moves no more than it must.

#include "rga_image.h"
#include "rga_ops.h"

#include "fault_inject.h"

#include <libyuv/planar_functions.h>
#include <libyuv/rotate.h>

#include <algorithm>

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

// A quarter turn goes tile by tile: the destination rows that a tile writes stay in
// the cache until they are whole, which makes the turn about a third faster than one
// sweep over the whole plane. Sides in samples (chroma: Cb Cr pairs), the fastest
// found for a 1080p picture.
constexpr int kLumaTileRows = 128;
constexpr int kLumaTileCols = 256;
constexpr int kChromaTileRows = 32;
constexpr int kChromaTileCols = 128;

// Where the top-left corner of a w x h tile at (x, y) lands in a quarter-turned plane
// of a plane of sides side_w x side_h.
void tile_spot(const Turn &turn, int side_w, int side_h, int x, int y, int w, int h, int *out_x,
               int *out_y)
{
    const bool clockwise = turn.mode == libyuv::kRotate90;
    *out_x = clockwise ? side_h - y - h : y;
    *out_y = clockwise ? x : side_w - x - w;
}

// Calls `turn_tile(x, y, w, h, out_x, out_y)` for every tile of a side_w x side_h plane.
template <typename TurnTile>
void tiles_each(const Turn &turn, int side_w, int side_h, int tile_w, int tile_h,
                TurnTile turn_tile)
{
    for (int y = 0; y < side_h; y += tile_h)
        for (int x = 0; x < side_w; x += tile_w) {
            const int w = std::min(tile_w, side_w - x), h = std::min(tile_h, side_h - y);
            int out_x = 0, out_y = 0;
            tile_spot(turn, side_w, side_h, x, y, w, h, &out_x, &out_y);
            turn_tile(x, y, w, h, out_x, out_y);
        }
}

void luma_quarter_turn(const Image &src, const Image &dst, const Turn &turn)
{
    tiles_each(turn, src.width, src.height, kLumaTileCols, kLumaTileRows,
               [&](int x, int y, int w, int h, int out_x, int out_y) {
                   libyuv::RotatePlane(src.row(y) + x, src.stride, dst.row(out_y) + out_x,
                                       dst.stride, w, h, turn.mode);
               });
}

// libyuv turns interleaved Cb Cr pairs only by splitting them into two planes: each
// tile is split and turned into scratch and merged back into the destination at once.
IM_STATUS chroma_quarter_turn(const Image &src, const Image &dst, const Turn &turn)
{
    const int tile_w = kChromaTileCols, tile_h = kChromaTileRows;
    const size_t tile_bytes = static_cast<size_t>(tile_w) * tile_h;
    uint8_t *cb = scratch_take(Scratch::Band, 2 * tile_bytes);
    if (cb == nullptr)
        return IM_STATUS_OUT_OF_MEMORY;
    uint8_t *cr = cb + tile_bytes;
    tiles_each(turn, src.width / 2, src.height / 2, tile_w, tile_h,
               [&](int x, int y, int w, int h, int out_x, int out_y) {
                   // A turned tile has h pairs in each of its w rows.
                   libyuv::SplitRotateUV(src.chroma_row(2 * y) + 2 * x, src.stride, cb, h, cr, h, w,
                                         h, turn.mode);
                   libyuv::MergeUVPlane(cb, h, cr, h, dst.chroma_row(2 * out_y) + 2 * out_x,
                                        dst.stride, h, w);
               });
    return IM_STATUS_SUCCESS;
}

// Turns `src` into `dst`, which has the turned size.
IM_STATUS nv12_turn(const Image &src, const Image &dst, const Turn &turn)
{
    if (turn.swaps_sides) {
        luma_quarter_turn(src, dst, turn);
        return chroma_quarter_turn(src, dst, turn);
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
