/*
 * Exercises imblend_t, which blends a first source and an optional second source into a
 * destination, using BgraPicture and Nv12Picture buffers. Each test fills pictures, blends, and
 * compares pixels with reference colours from over_reference or yuv_to_bgra, allowing a small
 * bgra_distance for rounding. TearDown clears armed faults, then requires that no handle is still
 * imported, so every picture must release what it imported. The tests cover straight-alpha
 * source-over, destination row padding, NV12 and BGRA scaling, DST_OVER composition, refused
 * arguments and injected faults.
 */
#include "rga_pictures.h"
#include "rga_testing.h"

#include "fault_inject.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class RgaBlend : public ::testing::Test {
  protected:
    // Runs after the test body's pictures are destroyed, so a count above zero means an import
    // that was never released.
    void TearDown() override
    {
        fault_clear_all();
        EXPECT_EQ(rga_test_handle_count(), 0u);
    }
};

// A value-initialised buffer record, passed where a blend has no second source.
const rga_buffer_t kNoImage{};

TEST_F(RgaBlend, SourceOverUsesStraightAlpha)
{
    struct Case {
        Bgra fg, bg;
    } cases[] = {
        {{255, 255, 255, 0}, {10, 20, 30, 255}},  // transparent: the destination stays
        {{200, 100, 50, 255}, {10, 20, 30, 255}}, // opaque: replaces
        {{200, 100, 50, 128}, {10, 20, 30, 255}}, // half over opaque
        {{200, 100, 50, 128}, {0, 0, 0, 0}},      // over nothing: not darkened
        {{200, 100, 50, 128}, {10, 20, 250, 64}}, // half over faint
        {{255, 255, 255, 1}, {0, 0, 0, 0}},       {{0, 0, 0, 254}, {255, 255, 255, 255}},
        {{90, 180, 45, 255}, {0, 0, 0, 0}},
    };
    // Each case five pixels wide, so groups of four pixels mix cases.
    const int run = 5, width = run * static_cast<int>(std::size(cases)), height = 3;
    // out starts with each case's background, so with no second source the blend puts fg over what
    // out already holds.
    BgraPicture fg(width, height), out(width, height);
    // Both rounds refill the pictures; the second also imports them again, so the blend runs
    // through fresh handles too.
    for (int round = 0; round < 2; ++round) { // first import, then imported anew
        SCOPED_TRACE(round == 0 ? "first import" : "imported again");
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // x / run picks the case: with run 5, x = 12 falls in case 2.
                fg.at(x, y) = cases[x / run].fg;
                out.at(x, y) = cases[x / run].bg;
            }
        if (round == 1) {
            fg.import_again();
            out.import_again();
        }
        ASSERT_EQ(imblend_t(fg.image(), kNoImage, out.image(), IM_ALPHA_BLEND_SRC_OVER, 1),
                  IM_STATUS_SUCCESS);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                SCOPED_TRACE(::testing::Message() << "case " << x / run << " at " << x << "," << y);
                const Case &c = cases[x / run];
                // A distance of 1 covers rounding in the engine's blend against the reference.
                EXPECT_LE(bgra_distance(out.at(x, y), over_reference(c.fg, c.bg)), 1);
            }
    }
}

TEST_F(RgaBlend, DestinationRowPaddingIsLeftAlone)
{
    // A destination narrower than its stride: the bytes past each row's end belong to
    // someone else and keep their value, on a first import and on later ones.
    BgraPicture src(8, 4), out(12, 4);
    src.fill({1, 2, 3, 255});
    out.fill({9, 9, 9, 9});
    rga_buffer_t out_image = out.image();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        if (round == 1) {
            // The record is taken again after the new import, so the blend uses what image()
            // returns now.
            out.import_again();
            out_image = out.image();
        }
        // Same stride and buffer, but 8 pixels wide, so pixels 8 to 11 of each row are padding the
        // blend must not write.
        rga_buffer_t narrow = out_image;
        narrow.width = 8;
        ASSERT_EQ(imblend_t(src.image(), kNoImage, narrow, IM_ALPHA_BLEND_SRC, 1),
                  IM_STATUS_SUCCESS);
        for (int y = 0; y < 4; ++y) {
            // Pixel 7 is the last one written; pixels 8 and 11 are the first and last of the
            // padding.
            EXPECT_EQ(bgra_distance(out.at(7, y), {1, 2, 3, 255}), 0);
            EXPECT_EQ(bgra_distance(out.at(8, y), {9, 9, 9, 9}), 0);
            EXPECT_EQ(bgra_distance(out.at(11, y), {9, 9, 9, 9}), 0);
        }
    }
}

struct Yuv {
    uint8_t y, cb, cr;
};

// Six flat Y, Cb, Cr triples; the first four also serve as the quarter colours of the scaling
// test.
const Yuv kFlatColours[] = {
    {81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {128, 128, 128}, {235, 128, 128}, {16, 128, 128},
};

// Scale and aspect both change; a flat frame must come out the same colour everywhere, so the
// worst pixel is checked.
TEST_F(RgaBlend, CameraPictureKeepsItsColoursThroughScaling)
{
    // The window pass's case: a 1920x1080 frame onto a 720x1280 panel.
    Nv12Picture camera(1920, 1080);
    BgraPicture out(720, 1280);
    for (const Yuv &colour : kFlatColours) {
        SCOPED_TRACE(::testing::Message() << "Y " << int(colour.y) << " Cb " << int(colour.cb)
                                          << " Cr " << int(colour.cr));
        camera.fill(colour.y, colour.cb, colour.cr);
        // A fill the blend must overwrite: any pixel it skipped keeps this colour and fails the
        // check.
        out.fill({1, 2, 3, 4});
        ASSERT_EQ(imblend_t(camera.image(), kNoImage, out.image(), IM_ALPHA_BLEND_SRC, 1),
                  IM_STATUS_SUCCESS);
        Bgra expected = yuv_to_bgra(colour.y, colour.cb, colour.cr);
        int worst = 0;
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
                worst = std::max(worst, bgra_distance(out.at(x, y), expected));
        EXPECT_LE(worst, 2);
    }
}

// Quarter index is (y >= 24) * 2 + (x >= 32); for example x 40, y 10 gives quarter 1.
TEST_F(RgaBlend, WholeSourceIsScaledOntoTheWholeDestination)
{
    // Quarters of distinct colours keep their places at any destination size.
    Nv12Picture camera(64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const Yuv &c = kFlatColours[(y >= 24) * 2 + (x >= 32)];
            camera.y(x, y) = c.y;
            camera.u(x, y) = c.cb;
            camera.v(x, y) = c.cr;
        }
    BgraPicture out(100, 30);
    ASSERT_EQ(imblend_t(camera.image(), kNoImage, out.image(), IM_ALPHA_BLEND_SRC, 1),
              IM_STATUS_SUCCESS);
    // The centre of each quarter of the 100x30 output, away from the seams where scaling mixes
    // neighbouring quarters.
    const int centres[][2] = {{25, 7}, {75, 7}, {25, 22}, {75, 22}};
    for (int q = 0; q < 4; ++q) {
        SCOPED_TRACE(q);
        const Yuv &c = kFlatColours[q];
        EXPECT_LE(bgra_distance(out.at(centres[q][0], centres[q][1]), yuv_to_bgra(c.y, c.cb, c.cr)),
                  2);
    }
}

// From 4x4 to 10x6 every output pixel must equal a source quarter exactly, alpha included; output
// x >= 5 and y >= 3 map to the right and bottom quarters, so (4,2) gets quarter 0 and (5,3)
// quarter 3.
TEST_F(RgaBlend, BgraSourceIsScaledWithoutChangingColours)
{
    BgraPicture src(4, 4), out(10, 6);
    const Bgra quarter[] = {{10, 20, 30, 40}, {50, 60, 70, 255}, {90, 0, 255, 128}, {1, 1, 1, 0}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            src.at(x, y) = quarter[(y >= 2) * 2 + (x >= 2)];
    ASSERT_EQ(imblend_t(src.image(), kNoImage, out.image(), IM_ALPHA_BLEND_SRC, 1),
              IM_STATUS_SUCCESS);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) {
            SCOPED_TRACE(::testing::Message() << x << "," << y);
            EXPECT_EQ(bgra_distance(out.at(x, y), quarter[(y >= 3) * 2 + (x >= 5)]), 0);
        }
}

// The ui's row 30 is half-transparent shade, its left half see-through and its right half opaque
// button. So (3,3) shows the scaled camera, (40,60) the button exactly, and (10,30) shade over
// camera; out's prior green never shows.
TEST_F(RgaBlend, DestinationOverLaysTheSecondSourceOverTheFirst)
{
    // The full-screen composition: the UI (second source) over a camera picture of
    // another size (first source), whatever the output held before.
    const Yuv red = kFlatColours[0];
    Nv12Picture camera(96, 128);
    camera.fill(red.y, red.cb, red.cr);
    BgraPicture ui(48, 64), out(48, 64);
    out.fill({0, 255, 0, 255});
    const Bgra see_through{255, 255, 255, 0}, button{200, 40, 10, 255}, shade{0, 0, 0, 128};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 48; ++x)
            ui.at(x, y) = y == 30 ? shade : x < 24 ? see_through : button;
    ASSERT_EQ(imblend_t(camera.image(), ui.image(), out.image(), IM_ALPHA_BLEND_DST_OVER, 1),
              IM_STATUS_SUCCESS);
    Bgra camera_colour = yuv_to_bgra(red.y, red.cb, red.cr);
    EXPECT_LE(bgra_distance(out.at(3, 3), camera_colour), 2);
    EXPECT_EQ(bgra_distance(out.at(40, 60), button), 0);
    EXPECT_LE(bgra_distance(out.at(10, 30), over_reference(shade, camera_colour)), 2);
    EXPECT_EQ(ui.at(3, 3).a, 0); // the sources are only read
}

// With a second source, fg is put over bg and written to out; out's prior {7,7,7,7} plays no part
// and bg stays as it was.
TEST_F(RgaBlend, SourceOverWithASecondSourceWritesTheDestinationOnly)
{
    BgraPicture fg(8, 8), bg(8, 8), out(8, 8);
    fg.fill({200, 100, 50, 128});
    bg.fill({10, 20, 30, 255});
    out.fill({7, 7, 7, 7});
    ASSERT_EQ(imblend_t(fg.image(), bg.image(), out.image(), IM_ALPHA_BLEND_SRC_OVER | IM_SYNC, 1),
              IM_STATUS_SUCCESS);
    EXPECT_LE(bgra_distance(out.at(5, 5), over_reference(fg.at(0, 0), bg.at(0, 0))), 1);
    EXPECT_EQ(bgra_distance(bg.at(5, 5), {10, 20, 30, 255}), 0);
}

// Bad modes and formats give NOT_SUPPORTED. Missing buffers give INVALID_PARAM, including a record
// whose handle is 0 even though its size is set.
TEST_F(RgaBlend, RefusesWhatItCannotDo)
{
    BgraPicture ui(16, 16), out(16, 16);
    Nv12Picture nv12(16, 16);
    rga_buffer_t ui_image = ui.image(), out_image = out.image();
    rga_buffer_t sized_without_handle = ui_image;
    sized_without_handle.handle = 0;
    struct Case {
        const char *what;
        rga_buffer_t a, b, dst;
        int mode;
        IM_STATUS expected;
    } cases[] = {
        {"no mode", ui_image, kNoImage, out_image, 0, IM_STATUS_NOT_SUPPORTED},
        {"destination alone", ui_image, kNoImage, out_image, 1 << 8, IM_STATUS_NOT_SUPPORTED},
        {"two modes", ui_image, kNoImage, out_image,
         IM_ALPHA_BLEND_SRC_OVER | IM_ALPHA_BLEND_DST_OVER, IM_STATUS_NOT_SUPPORTED},
        {"NV12 destination", ui_image, kNoImage, nv12.image(), IM_ALPHA_BLEND_SRC_OVER,
         IM_STATUS_NOT_SUPPORTED},
        {"second source without a buffer", ui_image, sized_without_handle, out_image,
         IM_ALPHA_BLEND_SRC_OVER, IM_STATUS_INVALID_PARAM},
        {"no first source", kNoImage, kNoImage, out_image, IM_ALPHA_BLEND_SRC_OVER,
         IM_STATUS_INVALID_PARAM},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(imblend_t(c.a, c.b, c.dst, c.mode, 1), c.expected);
    }
}

// The armed fault fails one call with its code and leaves out untouched; the next call writes ui's
// alpha 255, so the fault lasted a single call.
TEST_F(RgaBlend, InjectedFaultReturnsItsCodeAndTouchesNothing)
{
    BgraPicture ui(16, 16), out(16, 16);
    ui.fill({1, 2, 3, 255});
    fault_inject("imblend_t", IM_STATUS_ILLEGAL_PARAM);
    EXPECT_EQ(imblend_t(ui.image(), kNoImage, out.image(), IM_ALPHA_BLEND_SRC_OVER, 1),
              IM_STATUS_ILLEGAL_PARAM);
    EXPECT_EQ(out.at(0, 0).a, 0);
    EXPECT_EQ(imblend_t(ui.image(), kNoImage, out.image(), IM_ALPHA_BLEND_SRC_OVER, 1),
              IM_STATUS_SUCCESS);
    EXPECT_EQ(out.at(0, 0).a, 255);
}

} // namespace
