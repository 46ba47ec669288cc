// Display drivers as the display port sets them up, and start-up.
#include "lvgl_fixture.h"

#include <cstdlib>
#include <cstring>

namespace {

// Initialises LVGL and registers nothing, so these tests see the library as it is before any
// driver exists.
class DisplayDefaults : public ::testing::Test {
  protected:
    void SetUp() override { lv_init(); }
    void TearDown() override { lv_deinit(); }
};

// With no display registered there is no default display and no active screen, and a screen
// created with a null parent comes back null.
TEST_F(DisplayDefaults, DriverInitGivesLvglDefaults)
{
    lv_disp_drv_t drv;
    lv_disp_drv_init(&drv);
    EXPECT_EQ(drv.hor_res, 320);
    EXPECT_EQ(drv.ver_res, 240);
    EXPECT_EQ(drv.dpi, 130u);
    EXPECT_EQ(drv.screen_transp, 1u);
    EXPECT_EQ(drv.sw_rotate, 0u);
    EXPECT_EQ(drv.rotated, static_cast<uint32_t>(LV_DISP_ROT_NONE));
    EXPECT_EQ(drv.flush_cb, nullptr);
    EXPECT_EQ(lv_disp_get_default(), nullptr);
    EXPECT_EQ(lv_scr_act(), nullptr);
    EXPECT_EQ(lv_obj_create(nullptr), nullptr); // no display, no screen
}

TEST_F(DisplayDefaults, ColoursKeepTheirBytesInBgraOrder)
{
    lv_color_t c = lv_color_make(0x11, 0x22, 0x33);
    // Reading the colour through its bytes pins its memory order: blue, green, red, then alpha. So
    // (0x11, 0x22, 0x33) is stored as 33 22 11 FF.
    const auto *bytes = reinterpret_cast<const uint8_t *>(&c);
    EXPECT_EQ(bytes[0], 0x33);
    EXPECT_EQ(bytes[1], 0x22);
    EXPECT_EQ(bytes[2], 0x11);
    EXPECT_EQ(bytes[3], 0xFF);
    EXPECT_EQ(lv_color_hex(0x123456).full, 0xFF123456u);
    EXPECT_EQ(sizeof(lv_color_t), 4u);
    EXPECT_EQ(sizeof(lv_coord_t), 4u);
    lv_img_header_t h{};
    h.cf = LV_IMG_CF_TRUE_COLOR_ALPHA;
    h.w = 720;
    h.h = 1280;
    uint32_t word;
    // memcpy reads the bitfields without breaking aliasing rules. The format sits in the lowest
    // bits, the width starts at bit 10 and the height at bit 21, which gives each of them 11 bits,
    // enough for both 720 and 1280.
    std::memcpy(&word, &h, 4);
    EXPECT_EQ(word, 5u | (720u << 10) | (1280u << 21));
}

using DisplayTest = LvglFixture;

TEST_F(DisplayTest, RegisteredDisplayIsTheDefaultWithAnActiveScreen)
{
    EXPECT_EQ(lv_disp_get_default(), disp);
    EXPECT_EQ(disp->driver, &disp_drv);
    // A null display asks about the default one, which here is the fixture's.
    EXPECT_EQ(lv_disp_get_hor_res(nullptr), hor);
    EXPECT_EQ(lv_disp_get_ver_res(disp), ver);
    ASSERT_NE(lv_scr_act(), nullptr);
    EXPECT_EQ(lv_disp_get_scr_act(disp), lv_scr_act());
    EXPECT_EQ(lv_obj_get_width(lv_scr_act()), hor);
    // The fixture's pointer is tied to the registered display.
    EXPECT_EQ(indev->driver->disp, disp);
}

TEST_F(DisplayTest, FirstHandlerCallDrawsTheWholeScreen)
{
    // The first call redraws the whole screen as one area, (0,0) to (hor-1, ver-1).
    lv_timer_handler();
    ASSERT_EQ(flushed.size(), 1u);
    EXPECT_EQ(flushed[0].x1, 0);
    EXPECT_EQ(flushed[0].y1, 0);
    EXPECT_EQ(flushed[0].x2, hor - 1);
    EXPECT_EQ(flushed[0].y2, ver - 1);
}

TEST_F(DisplayTest, QuarterTurnSwapsTheResolutionLvglReports)
{
    // The driver's rotation is read at every query: quarter turns swap the two resolutions and a
    // half turn does not.
    disp_drv.rotated = LV_DISP_ROT_90;
    EXPECT_EQ(lv_disp_get_hor_res(disp), ver);
    EXPECT_EQ(lv_disp_get_ver_res(disp), hor);
    disp_drv.rotated = LV_DISP_ROT_180;
    EXPECT_EQ(lv_disp_get_hor_res(disp), hor);
}

TEST_F(DisplayTest, DeletedActiveScreenLeavesNoScreen)
{
    lv_obj_del(lv_scr_act());
    EXPECT_EQ(lv_scr_act(), nullptr);
    refresh(); // draws nothing but must not fail
    lv_obj_t *scr = lv_obj_create(nullptr);
    lv_scr_load(scr);
    EXPECT_EQ(lv_scr_act(), scr);
}

TEST(LvglStartUp, MissingFontIsAClearErrorNotBlankText)
{
    // EXPECT_EXIT runs the block in a child process, so neither the environment variable nor the
    // failed lv_init reaches other tests. The message is matched against the child's stderr.
    EXPECT_EXIT(
        {
            setenv("PANEL_FONT_FILE", "/nonexistent/montserrat.woff", 1);
            lv_init();
        },
        ::testing::ExitedWithCode(EXIT_FAILURE),
        "cannot load the UI font \"/nonexistent/montserrat.woff\"");
}

} // namespace
