/*
 * Checks the engine's rotation of NV12 pictures: where every sample lands after each turn in
 * kTurnCases, the bilinear weights when the turned picture is also scaled down, the statuses of
 * calls it must refuse, and an injected fault. Each test makes its own Nv12Picture buffers. Their
 * destructors release the handles before TearDown counts the ones still open.
 */
#include "rga_pictures.h"
#include "rga_testing.h"

#include "fault_inject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Luma and the two chroma planes get different ramps, so a sample in the wrong place, or Cb
// swapped with Cr, reads a different value. u and v depend only on x / 2 and y / 2, so the four
// pixels of a 2x2 block write the same pair.
void fill_gradient(Nv12Picture &pic)
{
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) {
            pic.y(x, y) = static_cast<uint8_t>(x * 7 + y * 13);
            pic.u(x, y) = static_cast<uint8_t>((x / 2) * 5 + (y / 2) * 3);
            pic.v(x, y) = static_cast<uint8_t>((x / 2) * 11 + (y / 2));
        }
}

class RgaRotate : public ::testing::Test {
  protected:
    void TearDown() override
    {
        // Clearing faults keeps one test's fault from hitting a later test's call. The test's
        // pictures are already destroyed here, so the count shows whether each of their handles
        // was released.
        fault_clear_all();
        EXPECT_EQ(rga_test_handle_count(), 0u);
    }
};

TEST_F(RgaRotate, EverySampleLandsWhereTheTurnPutsIt)
{
    // The last one spans several tiles of a turn both ways, with part tiles at the ends.
    const int sides[][2] = {{64, 48}, {200, 120}, {600, 262}};
    for (const TurnCase &turn : kTurnCases)
        for (const auto &side : sides) {
            SCOPED_TRACE(::testing::Message() << turn.name << " of " << side[0] << "x" << side[1]);
            int sw = side[0], sh = side[1];
            // A turn that swaps sides needs a destination of sh x sw: 200x120 turned a quarter
            // becomes 120x200.
            int dw = turn.swaps_sides ? sh : sw, dh = turn.swaps_sides ? sw : sh;
            Nv12Picture src(sw, sh), dst(dw, dh);
            fill_gradient(src);
            for (int round = 0; round < 2; ++round) { // first import, then imported anew
                SCOPED_TRACE(round == 0 ? "first import" : "imported again");
                // Importing again gives fresh handles to the same memory. Clearing the destination
                // means the second check sees only what the second call wrote, not what the first
                // round left.
                if (round == 1) {
                    src.import_again();
                    dst.import_again();
                    dst.fill(0, 0, 0);
                }
                ASSERT_EQ(imrotate_t(src.image(), dst.image(), turn.code, 1), IM_STATUS_SUCCESS);
                EXPECT_EQ(turn_misplaced(turn, src, dst, sw, sh), 0);
            }
        }
}

TEST_F(RgaRotate, TwoThirdsOfTheTurnedSizeUsesTheBilinearWeights)
{
    // Columns and rows in threes of strongly different levels: two thirds of them
    // must come out weighted 3:1 and 1:3, as bilinear filtering places them.
    const uint8_t levels[] = {40, 120, 200};
    // Both sides shrink by the same factor: the turned picture is 72 x 96, and 72 / 48 = 96 / 64 =
    // 1.5.
    Nv12Picture src(96, 72), dst(48, 64);
    for (int y = 0; y < 72; ++y)
        for (int x = 0; x < 96; ++x) {
            src.y(x, y) = static_cast<uint8_t>((levels[x % 3] + levels[y % 3]) / 2);
            src.u(x, y) = levels[(x / 2) % 3];
            src.v(x, y) = levels[(y / 2) % 3];
        }
    ASSERT_EQ(imrotate_t(src.image(), dst.image(), IM_HAL_TRANSFORM_ROT_90, 1), IM_STATUS_SUCCESS);
    // Reference: the turned picture (72 x 96) sampled at 1.5 i + 0.25.
    auto turned = [&](int plane, int tx, int ty) {
        int sx = ty, sy = 71 - tx; // clockwise: the turned (tx, ty) shows source (ty, 71 - tx)
        return plane == 0 ? src.y(sx, sy) : plane == 1 ? src.u(sx, sy) : src.v(sx, sy);
    };
    auto bilinear = [&](int plane, int ox, int oy, int side_w, int side_h, int step) {
        // With centre-aligned sampling, output i sits at (i + 0.5) * 1.5 - 0.5. So i = 0 gives
        // 0.25 and i = 1 gives 1.75, and the fractions alternate between 0.25 and 0.75.
        double fx = 1.5 * ox + 0.25, fy = 1.5 * oy + 0.25;
        int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
        double wx = fx - x0, wy = fy - y0;
        auto at = [&](int x, int y) {
            // Keeps each neighbour inside the turned plane. At these sizes the furthest luma
            // neighbour, after 47 * 1.5 + 0.25 = 70.75, is 71, so the clamp does not act.
            x = std::min(x, side_w - 1), y = std::min(y, side_h - 1);
            // Chroma lies on a half-size grid, so step 2 turns a chroma index into the pixel
            // position that u() and v() take.
            return static_cast<double>(turned(plane, x * step, y * step));
        };
        return (1 - wy) * ((1 - wx) * at(x0, y0) + wx * at(x0 + 1, y0)) +
               wy * ((1 - wx) * at(x0, y0 + 1) + wx * at(x0 + 1, y0 + 1));
    };
    int worst = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 48; ++x) {
            worst = std::max(worst, static_cast<int>(std::lround(
                                        std::abs(dst.y(x, y) - bilinear(0, x, y, 72, 96, 1)))));
            // Chroma of output pixel (x, y) is sample (x / 2, y / 2) of a 24 x 32 grid, taken from
            // the 36 x 48 turned chroma grid at the same 1.5 ratio.
            worst = std::max(worst, static_cast<int>(std::lround(std::abs(
                                        dst.u(x, y) - bilinear(1, x / 2, y / 2, 36, 48, 2)))));
            worst = std::max(worst, static_cast<int>(std::lround(std::abs(
                                        dst.v(x, y) - bilinear(2, x / 2, y / 2, 36, 48, 2)))));
        }
    // One level of slack allows for the engine rounding the weighted sum to an integer.
    EXPECT_LE(worst, 1);
}

TEST_F(RgaRotate, TurnsAndScalesWhenTheDestinationHasAnotherSize)
{
    // A bright block in the source's top-left quarter ends in the top-right quarter
    // after a clockwise turn onto a destination of half the turned size.
    Nv12Picture src(64, 48), dst(24, 32);
    src.fill(16, 60, 200);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x)
            src.y(x, y) = 235;
    // Clockwise, source (x, y) shows at turned (47 - y, x), so the block covers turned x 24..47
    // and y 0..31. At half size that is dst x 12..23 and y 0..15: (20, 4) is inside, (3, 4) is
    // left of it and (20, 28) is below it.
    ASSERT_EQ(imrotate_t(src.image(), dst.image(), IM_HAL_TRANSFORM_ROT_90, 1), IM_STATUS_SUCCESS);
    EXPECT_EQ(dst.y(20, 4), 235);
    EXPECT_EQ(dst.y(3, 4), 16);
    EXPECT_EQ(dst.y(20, 28), 16);
    // Flat colour stays exactly flat through the scaling.
    EXPECT_EQ(dst.u(10, 10), 60);
    EXPECT_EQ(dst.v(10, 10), 200);
    EXPECT_EQ(dst.u(23, 31), 60);
    EXPECT_EQ(dst.v(0, 0), 200);
}

TEST_F(RgaRotate, RefusesWhatItCannotDo)
{
    Nv12Picture src(64, 48), dst(48, 64);
    BgraPicture bgra(48, 64);
    // Each broken record below is a copy of these with one field changed, so each case fails for
    // that field alone. All of them use the handles that src and dst own.
    rga_buffer_t good_src = src.image(), good_dst = dst.image();
    rga_buffer_t narrow = good_src;
    narrow.wstride = 32;
    rga_buffer_t odd = good_src;
    odd.width = 63;
    rga_buffer_t too_tall = good_src;
    // The buffer holds 64 x 48 NV12, so a 96-row picture with a matching stride reaches past its
    // end. The engine reports this with a status of its own.
    too_tall.height = too_tall.hstride = 96;
    rga_buffer_t unknown = good_src;
    unknown.handle = 999999;
    struct Case {
        const char *what;
        rga_buffer_t src, dst;
        int code;
        IM_STATUS expected;
    } cases[] = {
        {"no rotation", good_src, good_dst, 0, IM_STATUS_INVALID_PARAM},
        {"two rotations at once", good_src, good_dst, 3, IM_STATUS_INVALID_PARAM},
        {"a flip is no rotation", good_src, good_dst, 8, IM_STATUS_INVALID_PARAM},
        {"BGRA destination", good_src, bgra.image(), IM_HAL_TRANSFORM_ROT_90,
         IM_STATUS_NOT_SUPPORTED},
        {"stride shorter than a row", narrow, good_dst, IM_HAL_TRANSFORM_ROT_90,
         IM_STATUS_INVALID_PARAM},
        {"odd NV12 width", odd, good_dst, IM_HAL_TRANSFORM_ROT_90, IM_STATUS_INVALID_PARAM},
        {"picture beyond its buffer", too_tall, good_dst, IM_HAL_TRANSFORM_ROT_90,
         IM_STATUS_ILLEGAL_PARAM},
        {"handle not imported", unknown, good_dst, IM_HAL_TRANSFORM_ROT_90,
         IM_STATUS_INVALID_PARAM},
        {"no source", rga_buffer_t{}, good_dst, IM_HAL_TRANSFORM_ROT_90, IM_STATUS_INVALID_PARAM},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(imrotate_t(c.src, c.dst, c.code, 1), c.expected);
    }
}

TEST_F(RgaRotate, InjectedFaultReturnsItsCodeAndTouchesNothing)
{
    Nv12Picture src(64, 48), dst(48, 64);
    src.fill(200, 100, 50);
    // As the two calls below show, the injected fault covers only the first call.
    fault_inject("imrotate_t", IM_STATUS_FAILED);
    EXPECT_EQ(imrotate_t(src.image(), dst.image(), IM_HAL_TRANSFORM_ROT_90, 1), IM_STATUS_FAILED);
    // A fresh buffer reads 0, so 0 shows that the failed call wrote nothing. After the real turn,
    // the flat luma of 200 shows through.
    EXPECT_EQ(dst.y(0, 0), 0);
    EXPECT_EQ(imrotate_t(src.image(), dst.image(), IM_HAL_TRANSFORM_ROT_90, 1), IM_STATUS_SUCCESS);
    EXPECT_EQ(dst.y(0, 0), 200);
}

} // namespace
