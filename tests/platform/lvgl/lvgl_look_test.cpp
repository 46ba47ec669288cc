// The default theme's look on the panel's 720x1280 screen, pixel by pixel:
// text, shadows, the pressed and focused looks, switches and rounded corners,
// with the figures LVGL 8 itself draws for the same screens.
#include "lvgl_fixture.h"
#include "lvgl_screens.h"

#include <algorithm>

namespace {

constexpr uint32_t blue = 0xFF2196F3;         // button body
constexpr uint32_t pressed_blue = 0xFF1C81D1; // button body while pressed
constexpr uint32_t white = 0xFFFFFFFF;
// A pressed button's label: the default theme's pressed style darkens with a colour
// filter of opacity 35, lv_color_darken(c, 35) = lv_color_mix(black, c, 35), each
// channel LV_UDIV255(0 * 35 + c * (255 - 35)), the same mix that makes pressed_blue
// from blue. The filter, like the white text colour, is inherited by the label from
// its button, so the text is drawn in white darkened: 255 * 220 / 255 = 220, 0xDC.
constexpr uint32_t pressed_white = 0xFFDCDCDC;
constexpr uint32_t shadow_half = 0x7F9E9E9E; // grey at half opacity over nothing

class LookTest : public LvglFixture {
  protected:
    LookTest() : LvglFixture(720, 1280) {}

    lv_area_t coords(const lv_obj_t *obj) const
    {
        lv_area_t a;
        lv_obj_get_coords(obj, &a);
        return a;
    }

    // Rows of `area` holding any pixel other than `ground` (first and last; -1 if none).
    std::pair<lv_coord_t, lv_coord_t> ink_rows(const lv_area_t &area, uint32_t ground) const
    {
        lv_coord_t first = -1;
        lv_coord_t last = -1;
        for (lv_coord_t y = area.y1; y <= area.y2; y++) {
            for (lv_coord_t x = area.x1; x <= area.x2; x++) {
                if (pixel(x, y) == ground)
                    continue;
                first = first < 0 ? y : first;
                last = y;
                break;
            }
        }
        return {first, last};
    }
};

struct LabelCase {
    const char *text;
    lv_coord_t width;
};

class LabelBox : public LookTest, public ::testing::WithParamInterface<LabelCase> {};

// "Button: 3" is the width LVGL 8 gives; the others are worked out by hand from
// Montserrat Medium's advance widths and kerning pairs at 16 px, each glyph's
// kerned advance rounded to whole pixels (the Regular weight gives 72, 56, 29,
// 54, 57, 33 and 53).
INSTANTIATE_TEST_SUITE_P(PanelLabels, LabelBox,
                         ::testing::Values(LabelCase{"Button: 3", 73}, LabelCase{"Button", 56},
                                           LabelCase{"exit", 30}, LabelCase{"Switch", 54},
                                           LabelCase{"setting", 57}, LabelCase{"LED", 34},
                                           LabelCase{"RELAY", 54}));

TEST_P(LabelBox, IsAsWideAsTheKernedMediumTextAndOneLineHigh)
{
    lv_obj_t *label = lv_label_create(lv_scr_act());
    lv_label_set_text(label, GetParam().text);
    EXPECT_EQ(lv_obj_get_width(label), GetParam().width);
    EXPECT_EQ(lv_obj_get_height(label), 18);
}

TEST_F(LookTest, EveryLineOfALabelIsEighteenPixelsHigh)
{
    lv_obj_t *label = lv_label_create(lv_scr_act());
    lv_label_set_text(label, "LED\nRELAY");
    EXPECT_EQ(lv_obj_get_height(label), 36);
    EXPECT_EQ(lv_obj_get_width(label), 54);
}

TEST_F(LookTest, CentredLabelSitsOnABaselineFifteenPixelsBelowItsTop)
{
    lv_obj_t *btn = lv_btn_create(lv_scr_act());
    lv_obj_set_size(btn, 120, 50);
    lv_obj_align(btn, LV_ALIGN_TOP_LEFT, 10, 10);
    lv_obj_t *caps = lv_label_create(btn);
    lv_label_set_text(caps, "LED");
    lv_obj_center(caps);
    refresh();
    // 50 px button, 11 px padding above and below, 18 px line: the label's top
    // is 16 px down, the baseline 15 px below that.
    lv_area_t b = coords(btn);
    lv_area_t l = coords(caps);
    EXPECT_EQ(l.y1, b.y1 + 16);
    EXPECT_EQ(l.x1, b.x1 + 20 + (80 - 34) / 2);
    // Capitals stand on the baseline: their last row is the one above it.
    EXPECT_EQ(ink_rows(l, blue).second, l.y1 + 14);

    lv_label_set_text(caps, "gjpqy");
    lv_obj_center(caps);
    refresh();
    l = coords(caps);
    // Descenders use the line's 3 rows below the baseline, the last one included.
    EXPECT_EQ(ink_rows(l, blue).second, l.y1 + 17);
}

TEST_F(LookTest, ButtonShadowShowsTwoRowsBelowTheBodyAndNothingElsewhere)
{
    PreviewLike screen(hor, ver);
    lv_obj_t *btn = screen.add_button("Switch", 10);
    refresh();
    lv_area_t a = coords(btn);
    lv_coord_t cy = (a.y1 + a.y2) / 2;
    // Between the rounded corners, the two rows under the body are the grey
    // shadow at half opacity over the see-through panel; then nothing.
    for (lv_coord_t x = a.x1 + 13; x <= a.x2 - 13; x++) {
        SCOPED_TRACE(x);
        ASSERT_EQ(pixel(x, a.y2 + 1), shadow_half);
        ASSERT_EQ(pixel(x, a.y2 + 2), shadow_half);
        ASSERT_EQ(pixel(x, a.y2 + 3), 0u);
        ASSERT_EQ(pixel(x, a.y1 - 1), 0u);
    }
    EXPECT_EQ(pixel(a.x1 - 1, cy), 0u);
    EXPECT_EQ(pixel(a.x2 + 1, cy), 0u);
    EXPECT_EQ(pixel(a.x1 + 1, cy), blue);
}

TEST_F(LookTest, ButtonShadowMixesIntoAnOpaqueBackground)
{
    SolidImage grey(hor, ver, 0xFF555555); // the settings screen's background
    lv_obj_t *bg = lv_img_create(lv_scr_act());
    lv_img_set_src(bg, &grey.dsc);
    lv_obj_t *btn = lv_btn_create(bg);
    lv_obj_set_size(btn, 120, 50);
    lv_obj_align(btn, LV_ALIGN_TOP_LEFT, 10, 10);
    refresh();
    lv_area_t a = coords(btn);
    // 0x9E at 127/255 over 0x55, rounded down: 0x79.
    EXPECT_EQ(pixel(70, a.y2 + 1), 0xFF797979u);
    EXPECT_EQ(pixel(70, a.y2 + 2), 0xFF797979u);
    EXPECT_EQ(pixel(70, a.y2 + 3), 0xFF555555u);
}

TEST_F(LookTest, PressedButtonGrowsByTwoPixelsOnEverySide)
{
    PreviewLike screen(hor, ver);
    lv_obj_t *btn = screen.add_button("LED", 270, 90);
    refresh();
    lv_area_t a = coords(btn);
    lv_coord_t cx = (a.x1 + a.x2) / 2;
    lv_coord_t cy = (a.y1 + a.y2) / 2;
    touch(cx, cy, true);
    refresh();
    ASSERT_TRUE(lv_obj_has_state(btn, LV_STATE_PRESSED));
    EXPECT_EQ(pixel(a.x1 - 2, cy), pressed_blue);
    EXPECT_EQ(pixel(a.x1 - 3, cy), 0u);
    EXPECT_EQ(pixel(a.x2 + 2, cy), pressed_blue);
    EXPECT_EQ(pixel(a.x2 + 3, cy), 0u);
    EXPECT_EQ(pixel(cx, a.y1 - 2), pressed_blue);
    EXPECT_EQ(pixel(cx, a.y1 - 3), 0u);
    EXPECT_EQ(pixel(cx, a.y2 + 2), pressed_blue);
    // The shadow follows the grown body.
    EXPECT_EQ(pixel(cx, a.y2 + 3) >> 24, 0x7Fu);
    EXPECT_EQ(pixel(cx, a.y2 + 4) >> 24, 0x7Fu);
    EXPECT_EQ(pixel(cx, a.y2 + 5), 0u);
    // The layout stays: the button keeps its place and size.
    lv_area_t still = coords(btn);
    EXPECT_EQ(still.x1, a.x1);
    EXPECT_EQ(still.y2, a.y2);

    touch(cx, cy, false);
    refresh();
    EXPECT_EQ(pixel(a.x1 - 1, cy), 0u);
    EXPECT_EQ(pixel(a.x1 + 1, cy), blue);
    EXPECT_EQ(pixel(cx, a.y2 + 3), 0u);
}

TEST_F(LookTest, PressedButtonDarkensItsLabelWithItsBody)
{
    PreviewLike screen(hor, ver);
    lv_obj_t *btn = screen.add_button("LED", 270, 90);
    const lv_obj_t *label = lv_obj_get_child(btn, 0);
    ASSERT_NE(label, nullptr);
    // The text's brightest pixels are those its glyphs cover whole: the text colour.
    auto brightest = [&] {
        const lv_area_t l = coords(label);
        uint32_t most = 0;
        for (lv_coord_t y = l.y1; y <= l.y2; y++)
            for (lv_coord_t x = l.x1; x <= l.x2; x++)
                most = std::max(most, pixel(x, y));
        return most;
    };
    refresh();
    EXPECT_EQ(brightest(), white);
    const lv_area_t a = coords(btn);
    const lv_coord_t cx = (a.x1 + a.x2) / 2, cy = (a.y1 + a.y2) / 2;
    touch(cx, cy, true);
    refresh();
    ASSERT_TRUE(lv_obj_has_state(btn, LV_STATE_PRESSED));
    EXPECT_EQ(brightest(), pressed_white);
    EXPECT_EQ(pixel(a.x1 + 1, cy), pressed_blue);
    // The label takes no state of its own: the button's pressed look reaches it.
    EXPECT_FALSE(lv_obj_has_state(label, LV_STATE_PRESSED));
    touch(cx, cy, false);
    refresh();
    EXPECT_EQ(brightest(), white);
}

TEST_F(LookTest, FocusedOutlineLiesOnePixelOffTheBodyAllRound)
{
    PreviewLike screen(hor, ver);
    lv_obj_t *btn = screen.add_button("RELAY", 370, 90);
    lv_obj_add_state(btn, LV_STATE_FOCUSED | LV_STATE_FOCUS_KEY);
    refresh();
    lv_area_t a = coords(btn);
    lv_coord_t cx = (a.x1 + a.x2) / 2;
    lv_coord_t cy = (a.y1 + a.y2) / 2;
    const struct {
        lv_coord_t x, y, dx, dy; // first pixel off the body, and the way out
    } sides[] = {{a.x1 - 1, cy, -1, 0}, {a.x2 + 1, cy, 1, 0}, {cx, a.y1 - 1, 0, -1}};
    for (const auto &s : sides) {
        SCOPED_TRACE(testing::Message() << "from " << s.x << "," << s.y);
        EXPECT_EQ(pixel(s.x, s.y), 0u);
        EXPECT_EQ(pixel(s.x + s.dx, s.y + s.dy), 0x7FFF0000u);
        EXPECT_EQ(pixel(s.x + 2 * s.dx, s.y + 2 * s.dy), 0x7FFF0000u);
        EXPECT_EQ(pixel(s.x + 3 * s.dx, s.y + 3 * s.dy), 0u);
    }
}

struct KnobCase {
    lv_coord_t w, h;
    lv_coord_t knob; // white columns across the knob's middle row
};

class SwitchKnob : public LookTest, public ::testing::WithParamInterface<KnobCase> {
  protected:
    // Columns from the first to the last white pixel of row y.
    lv_coord_t white_run(lv_coord_t x1, lv_coord_t x2, lv_coord_t y) const
    {
        lv_coord_t first = -1;
        lv_coord_t last = -1;
        for (lv_coord_t x = x1; x <= x2; x++) {
            if (pixel(x, y) != white)
                continue;
            first = first < 0 ? x : first;
            last = x;
        }
        return first < 0 ? 0 : last - first + 1;
    }
};

// The settings screen's 60x30 switch has a 25 px knob; the theme insets it by
// 3 px in a box one column wider than the switch is high.
INSTANTIATE_TEST_SUITE_P(Sizes, SwitchKnob,
                         ::testing::Values(KnobCase{60, 30, 25}, KnobCase{50, 25, 20}));

TEST_P(SwitchKnob, IsOneColumnWiderThanItsHeightLessTheInsets)
{
    lv_obj_t *sw = lv_switch_create(lv_scr_act());
    lv_obj_set_size(sw, GetParam().w, GetParam().h);
    lv_obj_align(sw, LV_ALIGN_TOP_LEFT, 10, 70);
    refresh();
    lv_area_t a = coords(sw);
    lv_coord_t mid = a.y1 + GetParam().h / 2;
    EXPECT_EQ(white_run(a.x1, a.x2, mid), GetParam().knob);
    EXPECT_EQ(pixel(a.x1 + 3, mid), white);
    EXPECT_EQ(pixel(a.x1 + 2, mid), 0xFFE0E0E0u);

    lv_obj_add_state(sw, LV_STATE_CHECKED);
    refresh();
    EXPECT_EQ(white_run(a.x1, a.x2, mid), GetParam().knob);
    EXPECT_EQ(pixel(a.x2 - 2, mid), white); // past the track's middle by the extra column
    EXPECT_EQ(pixel(a.x2 - 1, mid), blue);
}

TEST_F(LookTest, SmallCornersCoverTheirPixelsInSixteenths)
{
    PreviewLike screen(hor, ver);
    lv_obj_t *box = lv_obj_create(screen.bg);
    lv_obj_set_size(box, 20, 20);
    lv_obj_set_pos(box, 100, 100);
    lv_obj_set_style_radius(box, 2, 0);
    lv_obj_set_style_border_width(box, 0, 0);
    lv_obj_set_style_bg_color(box, lv_color_hex(0xFF0000), 0);
    refresh();
    // A radius of 2 traced at 8 with the midpoint algorithm: of the corner's
    // 4 x 4 sub-pixels, the outermost pixel has 6 inside, its neighbours 15.
    constexpr uint32_t expected[2][2] = {{95, 239}, {239, 255}};
    lv_area_t a = coords(box);
    for (int j = 0; j < 2; j++) {
        for (int i = 0; i < 2; i++) {
            SCOPED_TRACE(testing::Message() << "row " << j << " column " << i);
            EXPECT_EQ(pixel(a.x1 + i, a.y1 + j), expected[j][i] << 24 | 0xFF0000);
            EXPECT_EQ(pixel(a.x2 - i, a.y1 + j), expected[j][i] << 24 | 0xFF0000);
            EXPECT_EQ(pixel(a.x1 + i, a.y2 - j), expected[j][i] << 24 | 0xFF0000);
            EXPECT_EQ(pixel(a.x2 - i, a.y2 - j), expected[j][i] << 24 | 0xFF0000);
        }
    }
}

TEST_F(LookTest, ButtonSizedCornersAreMirrorImagesInSixteenthSteps)
{
    PreviewLike screen(hor, ver);
    constexpr lv_coord_t r = 13; // the buttons' radius
    lv_obj_t *box = lv_obj_create(screen.bg);
    lv_obj_set_size(box, 120, 50);
    lv_obj_set_pos(box, 100, 100);
    lv_obj_set_style_radius(box, r, 0);
    lv_obj_set_style_border_width(box, 0, 0);
    refresh();
    lv_area_t a = coords(box);
    auto in_sixteenths = [](uint32_t alpha) {
        return (alpha * 16 + 254) / 255 * 255 / 16 == alpha;
    };
    int partial = 0;
    for (lv_coord_t j = 0; j < r; j++) {
        for (lv_coord_t i = 0; i < r; i++) {
            SCOPED_TRACE(testing::Message() << "row " << j << " column " << i);
            uint32_t alpha = pixel(a.x1 + i, a.y1 + j) >> 24;
            EXPECT_EQ(pixel(a.x2 - i, a.y2 - j) >> 24, alpha); // every corner alike
            EXPECT_EQ(pixel(a.x1 + j, a.y1 + i) >> 24, alpha); // and about its diagonal
            EXPECT_TRUE(in_sixteenths(alpha)) << alpha;
            partial += alpha > 0 && alpha < 255;
        }
    }
    EXPECT_GE(partial, r); // an anti-aliased rim, not a staircase
}

TEST_F(LookTest, HalfTransparentOverHalfTransparentCombinesBothAlphas)
{
    PreviewLike screen(hor, ver);
    const struct {
        uint32_t color;
    } layers[] = {{0xFF0000}, {0x0000FF}};
    for (const auto &layer : layers) {
        lv_obj_t *box = lv_obj_create(screen.bg);
        lv_obj_set_size(box, 20, 20);
        lv_obj_set_pos(box, 200, 200);
        lv_obj_set_style_radius(box, 0, 0);
        lv_obj_set_style_border_width(box, 0, 0);
        lv_obj_set_style_bg_color(box, lv_color_hex(layer.color), 0);
        lv_obj_set_style_bg_opa(box, 100, 0);
    }
    refresh();
    // Red at alpha 100, then blue at 100 over it: alpha 255 - (155 * 155 >> 8)
    // = 162, of which blue has 100 * 255 / 162 = 157: blue 0x9D, red 0x62.
    EXPECT_EQ(pixel(210, 210), 0xA262009Du);
}

} // namespace
