// Test pictures of the simulated sensors.

#include "sensor_pattern.h"
#include "mpi_media_testing.h"

#include <algorithm>
#include <cstring>

namespace {

// Components are kept as int so the signed chroma products in rgb_to_yuv can go below zero before
// the shift.
struct Rgb {
    int r, g, b;
};

// Bars are equal-width vertical stripes, and a column's bar is x * kBars / width, so every row of
// the still part below the marker is the same.
constexpr int kBars = 8;

// Sensor 0 shows the classic 75% bars; sensor 1 a palette that shares none of them,
// so a picture tells its sensor whatever its rotation.
// clang-format off
constexpr Rgb kPalettes[2][kBars] = {
    {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
     {191, 0, 191}, {191, 0, 0}, {0, 0, 191}, {0, 0, 0}},
    {{255, 128, 0}, {64, 160, 255}, {255, 105, 180}, {0, 100, 0},
     {128, 128, 128}, {128, 0, 128}, {139, 69, 19}, {0, 128, 128}},
};
// clang-format on

constexpr RK_U8 kBlack[3] = {16, 128, 128};
// The limited-range black and white, both with neutral chroma, used by the marker and by the box.
constexpr RK_U8 kWhite[3] = {235, 128, 128};

// BT.601 limited range, as the sensors' ISP delivers it.
void rgb_to_yuv(const Rgb &c, RK_U8 yuv[3])
{
    // Fixed-point with 8 fractional bits and +128 for rounding. The 75% white 191,191,191 gives
    // (220 * 191 + 128) >> 8 = 164, plus 16 = 180.
    yuv[0] = static_cast<RK_U8>(((66 * c.r + 129 * c.g + 25 * c.b + 128) >> 8) + 16);
    yuv[1] = static_cast<RK_U8>(((-38 * c.r - 74 * c.g + 112 * c.b + 128) >> 8) + 128);
    yuv[2] = static_cast<RK_U8>(((112 * c.r - 94 * c.g - 18 * c.b + 128) >> 8) + 128);
}

// Clears the low bit, so 7 becomes 6. NV12 chroma covers 2x2 luma blocks, so positions and sizes
// kept even stay aligned with them.
RK_U32 even(RK_U32 v)
{
    return v & ~1u;
}

void put(RK_U8 *dst, const RK_U8 *src)
{
    std::memcpy(dst, src, 3);
}

// The box: white left half, black right half, so it shows on every bar.
void draw_box(RK_U8 *dst, RK_U32 width, RK_U32 height, const RECT_S &r)
{
    const size_t luma = static_cast<size_t>(width) * height;
    const RK_U32 half = even(r.u32Width / 2);
    for (RK_U32 y = 0; y < r.u32Height; ++y) {
        RK_U8 *row = dst + static_cast<size_t>(r.s32Y + y) * width + r.s32X;
        std::memset(row, kWhite[0], half);
        std::memset(row + half, kBlack[0], r.u32Width - half);
    }
    // One chroma row covers two luma rows, starting at s32Y / 2. Writing 128 to both interleaved
    // samples over the box's width makes the whole box colourless, which needs an even s32X and
    // s32Y to hit the right samples.
    for (RK_U32 y = 0; y < r.u32Height / 2; ++y)
        std::memset(dst + luma + static_cast<size_t>(r.s32Y / 2 + y) * width + r.s32X, 128,
                    r.u32Width);
}

} // namespace

RK_U32 sensor_pattern_marker_side(RK_U32 width, RK_U32 height)
{
    // A sixth of the shorter side, made even, and at least 4. For example, 720x1280 gives 120.
    return std::max<RK_U32>(4, even(std::min(width, height) / 6));
}

void sensor_pattern_pixel(int sensor, RK_U32 width, RK_U32 height, RK_U32 x, RK_U32 y, RK_U8 yuv[3])
{
    const RK_U32 side = sensor_pattern_marker_side(width, height);
    // Inside the marker square. With side 120 the white centre is x and y in 30..89, with black
    // around it.
    if (x < side && y < side) {
        const bool centre = x >= side / 4 && x < side * 3 / 4 && y >= side / 4 && y < side * 3 / 4;
        put(yuv, centre ? kWhite : kBlack);
        return;
    }
    // The product is 64-bit so x * 8 cannot overflow. For example, width 720 and x 100 give bar 1.
    const int bar = static_cast<int>(static_cast<RK_U64>(x) * kBars / width);
    // Any sensor other than 0 takes the second palette.
    rgb_to_yuv(kPalettes[sensor == 0 ? 0 : 1][bar], yuv);
}

RECT_S sensor_pattern_box(RK_U32 width, RK_U32 height, RK_U32 seq)
{
    // The box side is a tenth of the height, made even and at least 2. Its width is clipped to the
    // picture's width.
    const RK_U32 side = std::max<RK_U32>(2, even(height / 10));
    const RK_U32 box_w = std::min(side, width);
    const RK_U32 travel = width - box_w;
    const RK_U32 step = std::max<RK_U32>(2, even(width / 60));
    // x advances by step each frame and wraps over travel + 1 positions. At 720x1280 this gives
    // side 128, travel 592 and step 12, so frame 50 lands at 600 % 593 = 7, made even to 6. y
    // stays at the vertical middle, 576.
    const RK_U32 x =
        travel == 0 ? 0 : even(static_cast<RK_U32>(static_cast<RK_U64>(seq) * step % (travel + 1)));
    const RK_U32 y = even((height - side) / 2);
    return RECT_S{static_cast<RK_S32>(x), static_cast<RK_S32>(y), box_w, side};
}

// Samples each row kind once through sensor_pattern_pixel, so fill only copies. Each even x also
// yields the chroma pair stored at x and x + 1, which an even, non-zero width keeps in range.
SensorPattern::SensorPattern(int sensor, RK_U32 width, RK_U32 height)
    : width_(width), height_(height), side_(sensor_pattern_marker_side(width, height))
{
    // A model row of each kind: below the marker, through its black edge, through its
    // white centre.
    const RK_U32 model_rows[kRowKinds] = {side_, 0, side_ / 4};
    RK_U8 yuv[3];
    for (int kind = 0; kind < kRowKinds; ++kind) {
        luma_[kind].resize(width);
        chroma_[kind].resize(width);
        for (RK_U32 x = 0; x < width; ++x) {
            sensor_pattern_pixel(sensor, width, height, x, model_rows[kind], yuv);
            luma_[kind][x] = yuv[0];
            // Chroma comes from the even column's colour, matching NV12's one Cb Cr pair per two
            // columns.
            if (x % 2 == 0) {
                chroma_[kind][x] = yuv[1];
                chroma_[kind][x + 1] = yuv[2];
            }
        }
    }
}

SensorPattern::RowKind SensorPattern::kind_of_row(RK_U32 y) const
{
    if (y >= side_)
        return kPlain;
    // The same band test as the marker centre in sensor_pattern_pixel, applied to the row alone.
    return y >= side_ / 4 && y < side_ * 3 / 4 ? kMarkerCentre : kMarkerEdge;
}

// Copies `area` (even corners and sizes) of the still part into both planes of `dst`.
void SensorPattern::copy_rows(RK_U8 *dst, const RECT_S &area) const
{
    const size_t luma = static_cast<size_t>(width_) * height_;
    const RK_U32 x = static_cast<RK_U32>(area.s32X), top = static_cast<RK_U32>(area.s32Y);
    // Each luma row is the model row of its kind, copied from the same starting column.
    for (RK_U32 y = top; y < top + area.u32Height; ++y)
        std::memcpy(dst + static_cast<size_t>(y) * width_ + x, luma_[kind_of_row(y)].data() + x,
                    area.u32Width);
    // Chroma row y / 2 carries the samples of luma row y, an even one.
    for (RK_U32 y = top; y < top + area.u32Height; y += 2)
        std::memcpy(dst + luma + static_cast<size_t>(y / 2) * width_ + x,
                    chroma_[kind_of_row(y)].data() + x, area.u32Width);
}

void SensorPattern::fill(RK_U32 seq, RK_U8 *dst, SensorPaint *paint) const
{
    const RECT_S whole{0, 0, width_, height_};
    // The first fill paints the whole picture. Later fills only restore the area the previous box
    // covered, which holds only when dst is the buffer `paint` describes; the new box is then
    // drawn on top.
    copy_rows(dst, paint->still_drawn ? paint->box : whole);
    const RECT_S box = sensor_pattern_box(width_, height_, seq);
    draw_box(dst, width_, height_, box);
    paint->still_drawn = true;
    paint->box = box;
}

std::shared_ptr<const SensorPattern> sensor_pattern_get(int sensor, RK_U32 width, RK_U32 height)
{
    // A new pattern is built on each call; callers share it through the pointer.
    return std::make_shared<const SensorPattern>(sensor, width, height);
}

void sensor_pattern_fill(const SensorPattern &pattern, RK_U32 seq, RK_U8 *dst, SensorPaint *paint)
{
    pattern.fill(seq, dst, paint);
}

// This and the two entry points below expose the pattern functions unchanged to the test
// interface.
void mpi_test_sensor_pixel(int sensor, RK_U32 width, RK_U32 height, RK_U32 x, RK_U32 y,
                           RK_U8 yuv[3])
{
    sensor_pattern_pixel(sensor, width, height, x, y, yuv);
}

RECT_S mpi_test_sensor_box(RK_U32 width, RK_U32 height, RK_U32 seq)
{
    return sensor_pattern_box(width, height, seq);
}

RK_U32 mpi_test_sensor_marker_side(RK_U32 width, RK_U32 height)
{
    return sensor_pattern_marker_side(width, height);
}
