// What reaches the display: pixels of the flushed areas.
#include "lvgl_fixture.h"
#include "lvgl_screens.h"

#include <algorithm>
#include <cstring>

namespace {

// Colours are compared as 32-bit words with alpha in the top byte, then red, green and blue, as
// pixel() returns them; blue's red byte 0x21 is the threshold the button test uses to tell body
// pixels from label pixels.
constexpr uint32_t blue = 0xFF2196F3; // the theme's primary colour
constexpr uint32_t white = 0xFFFFFFFF;
// Unchecked switch track colour, which the switch test expects near the track's right end.
constexpr uint32_t track_grey = 0xFFE0E0E0;

using DrawTest = LvglFixture;

// The preview-like panel is drawn with colour and alpha both zero, so after a full refresh every
// frame word must still be 0.
TEST_F(DrawTest, ZeroColourPanelLeavesFullyTransparentPixels)
{
    PreviewLike screen(hor, ver);
    refresh();
    for (uint32_t px : frame)
        ASSERT_EQ(px, 0u);
}

TEST_F(DrawTest, OpaqueImageFillsWithItsBytes)
{
    SolidImage grey(hor, ver, 0xFF555555);
    lv_obj_t *img = lv_img_create(lv_scr_act());
    lv_img_set_src(img, &grey.dsc);
    refresh();
    EXPECT_EQ(lv_obj_get_width(img), hor);
    EXPECT_EQ(lv_obj_get_height(img), ver);
    // Checked as raw bytes of each frame word: three equal colour bytes and then alpha, which on a
    // little-endian host is the word 0xFF555555, so both value and byte layout of the flushed
    // colour are covered.
    const uint8_t expected[4] = {0x55, 0x55, 0x55, 0xFF};
    for (uint32_t px : frame)
        ASSERT_EQ(std::memcmp(&px, expected, 4), 0);
}

TEST_F(DrawTest, ImageBlendsByItsAlpha)
{
    SolidImage half(20, 20, 0x80FF0000); // red at alpha 0x80
    // No radius and no border, so the sampled point sees only the card's background under the
    // image; the expected numbers assume that background is white.
    lv_obj_t *white_card = lv_obj_create(lv_scr_act());
    lv_obj_set_size(white_card, 100, 100);
    lv_obj_set_style_radius(white_card, 0, 0);
    lv_obj_set_style_border_width(white_card, 0, 0);
    lv_obj_t *img = lv_img_create(white_card);
    lv_img_set_src(img, &half.dsc);
    refresh();
    lv_area_t a;
    lv_obj_get_coords(img, &a);
    // 0x80 of red over white: red stays 0xFF, green and blue drop to about half.
    uint32_t px = pixel(a.x1 + 5, a.y1 + 5);
    EXPECT_EQ(px >> 24, 0xFFu);
    EXPECT_EQ((px >> 16) & 0xFF, 0xFFu);
    // Worked: green and blue come only from the white beneath, 0xFF * (255 - 0x80) / 255 = 127 =
    // 0x7F; ±1 allows for rounding in the blend.
    EXPECT_NEAR(static_cast<int>((px >> 8) & 0xFF), 0x7F, 1);
    EXPECT_NEAR(static_cast<int>(px & 0xFF), 0x7F, 1);
}

TEST_F(DrawTest, ButtonBodyCornersAndLabelLandWhereAlignmentPutsThem)
{
    PreviewLike screen(hor, ver);
    lv_obj_t *btn = screen.add_button("Switch", 10);
    refresh();
    // Bottom-left aligned 10 px in and 10 px up on a 320x240 screen.
    lv_area_t a;
    lv_obj_get_coords(btn, &a);
    EXPECT_EQ(a.x1, 10);
    // With ver 240 and a 50 px tall button: y1 = 240 - 10 - 50 = 180 and y2 = 229; the 120 px
    // width gives x2 = 10 + 119 = 129.
    EXPECT_EQ(a.y1, ver - 10 - 50);
    EXPECT_EQ(a.x2, 10 + 120 - 1);
    EXPECT_EQ(a.y2, ver - 10 - 1);
    // Body: primary blue; just outside it and its shadow: the see-through panel.
    EXPECT_EQ(pixel(a.x1 + 1, (a.y1 + a.y2) / 2), blue);
    EXPECT_EQ(pixel(a.x2 - 1, a.y1 + 20), blue);
    EXPECT_EQ(pixel(a.x1 - 1, (a.y1 + a.y2) / 2), 0u);
    EXPECT_EQ(pixel(a.x1, a.y2 + 3), 0u);
    // Rounded corners: the very corner stays clear; the rim is blue at partial alpha.
    for (auto corner : {std::make_pair(a.x1, a.y1), std::make_pair(a.x2, a.y1),
                        std::make_pair(a.x1, a.y2), std::make_pair(a.x2, a.y2)}) {
        EXPECT_EQ(pixel(corner.first, corner.second), 0u);
    }
    // This point lies on the rounded arc, so anti-aliasing leaves partial alpha while the colour
    // bytes stay exactly the body's blue.
    uint32_t rim = pixel(a.x1 + 2, a.y1 + 1);
    EXPECT_GT(rim >> 24, 0u);
    EXPECT_LT(rim >> 24, 255u);
    EXPECT_EQ(rim & 0xFFFFFF, blue & 0xFFFFFF);
    // Label: white glyph pixels, centred in the button (between the rounded
    // corners, where the body's edge blends over its shadow).
    lv_coord_t radius = lv_obj_get_style_radius(btn, LV_PART_MAIN);
    // The bounding box starts empty (min beyond max), so the first glyph pixel found sets all four
    // edges.
    lv_coord_t min_x = hor, max_x = -1, min_y = ver, max_y = -1;
    int near_white = 0;
    for (lv_coord_t y = a.y1; y <= a.y2; y++) {
        for (lv_coord_t x = a.x1 + radius; x <= a.x2 - radius; x++) {
            uint32_t px = pixel(x, y);
            if (((px >> 16) & 0xFF) <= 0x21 + 8) // red channel: blue body has 0x21
                continue;
            // Masking each channel to its top three bits counts a pixel as near white only when
            // red, green and blue are all at least 0xE0.
            near_white += (px & 0xE0E0E0) == 0xE0E0E0;
            min_x = std::min(min_x, x);
            max_x = std::max(max_x, x);
            min_y = std::min(min_y, y);
            max_y = std::max(max_y, y);
        }
    }
    // More than 20 near-white pixels shows the glyphs themselves were drawn, not only their faint
    // anti-aliased edges.
    EXPECT_GT(near_white, 20);
    lv_area_t la;
    lv_obj_get_coords(lv_obj_get_child(btn, 0), &la);
    // Every glyph pixel found must lie inside the label object's area.
    EXPECT_GE(min_x, la.x1);
    EXPECT_LE(max_x, la.x2);
    EXPECT_GE(min_y, la.y1);
    EXPECT_LE(max_y, la.y2);
    // Horizontally the glyph ink is centred within 3 px; vertically only the label box is compared
    // with the button's middle, within 1 px.
    EXPECT_NEAR((min_x + max_x) / 2, (a.x1 + a.x2) / 2, 3);
    EXPECT_NEAR((la.y1 + la.y2) / 2, (a.y1 + a.y2) / 2, 1);
}

TEST_F(DrawTest, PressedButtonLooksDarker)
{
    PreviewLike screen(hor, ver);
    lv_obj_t *btn = screen.add_button("LED", 10);
    lv_area_t a;
    lv_obj_get_coords(btn, &a);
    refresh();
    // Forget the first full redraw, so only areas flushed because of the press are checked below.
    flushed.clear();
    // Presses inside the body at y1 + 25, halfway down the 50 px tall button.
    touch(a.x1 + 5, a.y1 + 25, true);
    refresh();
    ASSERT_FALSE(flushed.empty());
    // Only the button is redrawn, with the 2 px its pressed body grows by and
    // the 2 px its shadow reaches beyond that.
    constexpr lv_coord_t reach = 4;
    for (const lv_area_t &f : flushed) {
        EXPECT_GE(f.x1, a.x1 - reach);
        EXPECT_GE(f.y1, a.y1 - reach);
        EXPECT_LE(f.x2, a.x2 + reach);
        EXPECT_LE(f.y2, a.y2 + reach);
    }
    uint32_t pressed = pixel(a.x1 + 2, a.y1 + 25);
    EXPECT_NE(pressed, blue);
    // The pressed body must have a smaller blue byte than the theme blue's 0xF3.
    EXPECT_LT(pressed & 0xFF, blue & 0xFF);
    touch(a.x1 + 5, a.y1 + 25, false);
    refresh();
    // After release the same point returns to exactly the theme blue.
    EXPECT_EQ(pixel(a.x1 + 2, a.y1 + 25), blue);
}

TEST_F(DrawTest, FocusKeyOutlineTakesTheButtonsColour)
{
    PreviewLike screen(hor, ver);
    lv_obj_t *btn = screen.add_button("RELAY", 100);
    lv_area_t a;
    lv_obj_get_coords(btn, &a);
    refresh();
    lv_coord_t cy = (a.y1 + a.y2) / 2;
    // Before focusing, 3 px left of the body is clear panel.
    EXPECT_EQ(pixel(a.x1 - 3, cy), 0u);
    lv_obj_add_state(btn, LV_STATE_FOCUSED | LV_STATE_FOCUS_KEY);
    refresh();
    // The theme's outline: half-transparent, 2 px wide, 1 px away from the body.
    EXPECT_EQ(pixel(a.x1 - 2, cy), 0x7FFF0000u);
    // The outline covers x1 - 3 and x1 - 2, leaves a 1 px gap at x1 - 1 and stops before x1 - 4.
    EXPECT_EQ(pixel(a.x1 - 3, cy), 0x7FFF0000u);
    EXPECT_EQ(pixel(a.x1 - 1, cy), 0u);
    EXPECT_EQ(pixel(a.x1 - 4, cy), 0u);
    // Clearing both states removes the outline again on the next refresh.
    lv_obj_clear_state(btn, LV_STATE_FOCUSED | LV_STATE_FOCUS_KEY);
    refresh();
    EXPECT_EQ(pixel(a.x1 - 3, cy), 0u);
}

TEST_F(DrawTest, SwitchChangesItsLookWhenChecked)
{
    lv_obj_t *sw = lv_switch_create(lv_scr_act());
    lv_obj_set_size(sw, 60, 30);
    lv_obj_align(sw, LV_ALIGN_TOP_LEFT, 10, 70);
    refresh();
    lv_area_t a;
    lv_obj_get_coords(sw, &a);
    lv_coord_t cy = (a.y1 + a.y2) / 2;
    EXPECT_EQ(pixel(a.x1 + 15, cy), white); // knob on the left
    EXPECT_EQ(pixel(a.x2 - 15, cy), track_grey);
    // Clicks the middle of the 60 px wide switch.
    click(a.x1 + 30, cy);
    // ASSERT, so the checked-look pixels are never compared when the click did not toggle the
    // switch.
    ASSERT_TRUE(lv_obj_has_state(sw, LV_STATE_CHECKED));
    refresh();
    EXPECT_EQ(pixel(a.x1 + 15, cy), blue);  // indicator fills the track
    EXPECT_EQ(pixel(a.x2 - 15, cy), white); // knob on the right
}

TEST_F(DrawTest, PartialRedrawFlushesOnlyTheInvalidatedArea)
{
    PreviewLike screen(hor, ver);
    lv_obj_t *btn = screen.add_button("Button", 140);
    refresh();
    flushed.clear();
    // A second refresh with nothing invalidated must flush no areas at all.
    refresh();
    EXPECT_TRUE(flushed.empty()) << "nothing changed, nothing is flushed";

    // Fill the frame with a marker value, so any pixel no flush rewrites still holds it
    // afterwards.
    std::fill(frame.begin(), frame.end(), 0xDEADBEEFu);
    lv_obj_t *label = lv_obj_get_child(btn, 0);
    // The longer text changes the label's area, invalidating both its old and new places.
    lv_label_set_text(label, "Button: 1");
    refresh();
    ASSERT_FALSE(flushed.empty());
    lv_area_t b;
    lv_obj_get_coords(btn, &b);
    // Every flushed area stays inside the button's bounds.
    for (const lv_area_t &f : flushed) {
        EXPECT_GE(f.x1, b.x1);
        EXPECT_GE(f.y1, b.y1);
        EXPECT_LE(f.x2, b.x2);
        EXPECT_LE(f.y2, b.y2);
    }
    // Only the label's old and new places were redrawn, not the rest of the button.
    lv_area_t l;
    lv_obj_get_coords(label, &l);
    EXPECT_EQ(pixel(0, 0), 0xDEADBEEFu);
    EXPECT_EQ(pixel(b.x1 + 1, (b.y1 + b.y2) / 2), 0xDEADBEEFu);
    EXPECT_NE(pixel(l.x1, l.y1), 0xDEADBEEFu);
    EXPECT_NE(pixel(l.x2, l.y2), 0xDEADBEEFu);
}

TEST_F(DrawTest, SmallDrawBufferRendersInBandsWithTheSameResult)
{
    PreviewLike screen(hor, ver);
    screen.add_button("Switch", 10);
    screen.add_button("setting", 140);
    refresh();
    // Reference frame from a redraw done with the full draw buffer.
    std::vector<uint32_t> whole = frame;

    // Shrinks the draw buffer to a quarter of the screen, 320 * 240 / 4 = 19200 pixels, so one
    // full redraw needs at least four flushes.
    lv_disp_draw_buf_init(&draw_buf, draw_pixels.data(), nullptr,
                          static_cast<uint32_t>(hor * ver / 4));
    std::fill(frame.begin(), frame.end(), 0xDEADBEEFu);
    flushed.clear();
    // Nothing changed since the last refresh, so the whole screen is invalidated to force a
    // complete redraw.
    lv_obj_invalidate(lv_scr_act());
    refresh();
    EXPECT_GE(flushed.size(), 4u);
    EXPECT_EQ(frame, whole);
}

TEST_F(DrawTest, SoftwareRotationBy180TurnsTheFlushedAreas)
{
    // With software rotation, pixels are turned before they reach the flush, so the frame holds
    // the rotated picture.
    disp_drv.sw_rotate = 1;
    disp_drv.rotated = LV_DISP_ROT_180;
    lv_obj_t *box = lv_obj_create(lv_scr_act());
    lv_obj_set_size(box, 10, 10);
    lv_obj_set_style_radius(box, 0, 0);
    lv_obj_set_style_border_width(box, 0, 0);
    lv_obj_set_style_bg_color(box, lv_color_hex(0xFF0000), 0);
    lv_obj_invalidate(lv_scr_act());
    refresh();
    // A 10x10 box at the logical top-left turns into the frame's bottom-right: columns hor - 10 to
    // hor - 1, rows ver - 10 to ver - 1.
    EXPECT_EQ(pixel(hor - 1, ver - 1), 0xFFFF0000u);
    EXPECT_EQ(pixel(hor - 10, ver - 10), 0xFFFF0000u);
    EXPECT_NE(pixel(hor - 11, ver - 11), 0xFFFF0000u);
    EXPECT_NE(pixel(0, 0), 0xFFFF0000u);
}

// Worked examples: TOP_MID x = 50 + (200 - 20) / 2 + 3 = 143; CENTER y = 50 + (100 - 10) / 2 + 4 =
// 99; OUT_TOP_LEFT y = 50 - 10 + 4 = 44; OUT_LEFT_MID x = 50 - 20 + 3 = 33; OUT_RIGHT_BOTTOM x =
// 250 + 3 = 253.
struct AlignCase {
    lv_align_t align;
    lv_coord_t x1; // expected top-left corner of a 20x10 child with offsets (3, 4)
    lv_coord_t y1;
};

class AlignTest : public LvglFixture, public ::testing::WithParamInterface<AlignCase> {};

// The parent's content box is (50, 50)-(249, 149); the numbers are worked out
// by hand from where LVGL puts each alignment.
INSTANTIATE_TEST_SUITE_P(
    EveryAlignment, AlignTest,
    ::testing::Values(
        AlignCase{LV_ALIGN_DEFAULT, 53, 54}, AlignCase{LV_ALIGN_TOP_LEFT, 53, 54},
        AlignCase{LV_ALIGN_TOP_MID, 143, 54}, AlignCase{LV_ALIGN_TOP_RIGHT, 233, 54},
        AlignCase{LV_ALIGN_BOTTOM_LEFT, 53, 144}, AlignCase{LV_ALIGN_BOTTOM_MID, 143, 144},
        AlignCase{LV_ALIGN_BOTTOM_RIGHT, 233, 144}, AlignCase{LV_ALIGN_LEFT_MID, 53, 99},
        AlignCase{LV_ALIGN_RIGHT_MID, 233, 99}, AlignCase{LV_ALIGN_CENTER, 143, 99},
        AlignCase{LV_ALIGN_OUT_TOP_LEFT, 53, 44}, AlignCase{LV_ALIGN_OUT_BOTTOM_RIGHT, 233, 154},
        AlignCase{LV_ALIGN_OUT_LEFT_MID, 33, 99}, AlignCase{LV_ALIGN_OUT_RIGHT_BOTTOM, 253, 144}));

TEST_P(AlignTest, PlacesTheChildInTheParentsContentBox)
{
    lv_obj_t *parent = lv_obj_create(lv_scr_act());
    // Zero padding and border make the content box the parent's whole 200x100 area, as the case
    // table assumes.
    lv_obj_set_style_pad_all(parent, 0, 0);
    lv_obj_set_style_border_width(parent, 0, 0);
    lv_obj_set_size(parent, 200, 100);
    lv_obj_set_pos(parent, 50, 50);
    lv_obj_t *child = lv_obj_create(parent);
    lv_obj_set_size(child, 20, 10);
    lv_obj_align(child, GetParam().align, 3, 4);
    lv_area_t a;
    lv_obj_get_coords(child, &a);
    EXPECT_EQ(a.x1, GetParam().x1);
    EXPECT_EQ(a.y1, GetParam().y1);
    // The child's size is 20x10, so its right and bottom edges are 19 and 9 past its corner.
    EXPECT_EQ(a.x2, GetParam().x1 + 19);
    EXPECT_EQ(a.y2, GetParam().y1 + 9);
}

TEST_F(DrawTest, ContentSizedButtonFollowsItsLabel)
{
    lv_obj_t *btn = lv_btn_create(lv_scr_act());
    lv_obj_t *label = lv_label_create(btn);
    lv_label_set_text(label, "Hi");
    // Assumes right padding equals left padding, so twice the left value is the total horizontal
    // padding.
    lv_coord_t pads = lv_obj_get_style_pad_left(btn, 0) * 2;
    EXPECT_EQ(lv_obj_get_width(btn), lv_obj_get_width(label) + pads);
    lv_coord_t short_width = lv_obj_get_width(btn);
    lv_label_set_text(label, "A much longer text");
    EXPECT_GT(lv_obj_get_width(btn), short_width);
    // The button's width follows the label after the text changes, with no explicit update call.
    EXPECT_EQ(lv_obj_get_width(btn), lv_obj_get_width(label) + pads);
}

TEST_F(DrawTest, ChildrenSitInsideTheParentsPaddingAndBorder)
{
    lv_obj_t *card = lv_obj_create(lv_scr_act());
    lv_obj_set_pos(card, 20, 30);
    lv_obj_t *child = lv_obj_create(card);
    lv_obj_set_size(child, 10, 10);
    // The child's corner is offset by padding plus border on each axis.
    lv_coord_t inset_x =
        lv_obj_get_style_pad_left(card, LV_PART_MAIN) + lv_obj_get_style_border_width(card, 0);
    lv_coord_t inset_y =
        lv_obj_get_style_pad_top(card, LV_PART_MAIN) + lv_obj_get_style_border_width(card, 0);
    EXPECT_GT(inset_x, 0); // the theme pads cards
    lv_area_t a;
    lv_obj_get_coords(child, &a);
    EXPECT_EQ(a.x1, 20 + inset_x);
    EXPECT_EQ(a.y1, 30 + inset_y);
    // Position is reported relative to the parent's content area, so it reads 0 although the
    // absolute corner is inset.
    EXPECT_EQ(lv_obj_get_x(child), 0);
    EXPECT_EQ(lv_obj_get_y(child), 0);
}

} // namespace
