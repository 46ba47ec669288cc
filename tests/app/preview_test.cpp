// The live-preview screen on a real LVGL with the compositor's video-window table,
// its GPIO writes landing in a private sandbox root.

#include "compositor.h"
#include "lvgl_harness.h"
#include "panel_values.h"
#include "preview.h"
#include "sandbox_root.h"
#include "setting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

namespace ui = lvgl_harness;

constexpr int kWidth = 480;
constexpr int kHeight = 400;

// The enumerator values are the buttons' child indexes in the image, from left to right.
enum Button { kSwitch, kSetting, kLed, kRelay };

int g_returns;
void count_return()
{
    ++g_returns;
}

class PreviewScreen : public ::testing::Test {
  protected:
    void SetUp() override
    {
        root.make_gpio_lines({117, 121, 145});
        ui::start(kWidth, kHeight);
        g_returns = 0;
        // Both the global and the preview's own sensor id start at 1, so each test begins on
        // camera 1 unless it sets both.
        g_sensor_id = 1;
        preview_set_sensor_id(1);
    }
    void TearDown() override
    {
        // Stops the settings screen and the preview whether or not the test opened them, then
        // LVGL; StopBeforeAnyStart shows what preview_stop does on a preview that was never
        // started.
        setting_stop();
        preview_stop();
        ui::stop();
    }

    void open(void (*return_cb)(void) = nullptr)
    {
        preview_start(return_cb);
        // Runs LVGL for 40 ms so the screen is built and drawn before the test reads it.
        ui::run_ms(40);
    }

    // On the active screen: the see-through panel, then the image holding the buttons.
    static lv_obj_t *panel() { return lv_obj_get_child(lv_scr_act(), 0); }
    static lv_obj_t *image() { return lv_obj_get_child(lv_scr_act(), 1); }
    static lv_obj_t *button(Button b) { return lv_obj_get_child(image(), b); }

    // Fails the test unless the compositor's table holds exactly one window, then returns that
    // window.
    static video_win_t window()
    {
        video_win_t win{};
        EXPECT_EQ(lv_get_video_win_num(), 1);
        EXPECT_EQ(lv_get_video_win(0, &win), 0);
        return win;
    }

    std::string gpio(int line) const
    {
        return root.read("/sys/class/gpio/gpio" + std::to_string(line) + "/value");
    }

    NamedSandboxRoot root;
};

TEST_F(PreviewScreen, ShowsOneFullScreenWindowAndFourButtonsAlongTheBottom)
{
    preview_set_sensor_id(0);
    open();
    video_win_t win = window();
    EXPECT_EQ(win.x, 0);
    EXPECT_EQ(win.y, 0);
    EXPECT_EQ(win.width, kWidth);
    EXPECT_EQ(win.height, kHeight);
    EXPECT_EQ(win.enable, 1);
    EXPECT_EQ(win.vi_pipe, 0);
    EXPECT_EQ(win.vi_chn, 1);

    ASSERT_EQ(ui::child_count(lv_scr_act()), 2);
    EXPECT_TRUE(lv_obj_check_type(panel(), &lv_obj_class));
    EXPECT_EQ(ui::geometry(panel()), "0,0 480x400");
    EXPECT_TRUE(lv_obj_check_type(image(), &lv_img_class));
    EXPECT_EQ(ui::geometry(image()), "0,0 480x400");
    ASSERT_EQ(ui::child_count(image()), 4);

    struct Expected {
        const char *text;
        const char *geometry;
    };
    // Worked layout: 10+120 leaves a 10 px gap to 140, 140+120 leaves one to 270, 270+90 to 370,
    // and 370+90 ends at 460; each bottom edge is 340+50 = 390, 10 px above the 400 px display.
    const Expected rows[] = {
        {"Switch", "10,340 120x50"},
        {"setting", "140,340 120x50"},
        {"LED", "270,340 90x50"},
        {"RELAY", "370,340 90x50"},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(rows[i].text);
        lv_obj_t *btn = button(static_cast<Button>(i));
        EXPECT_TRUE(lv_obj_check_type(btn, &lv_btn_class));
        EXPECT_EQ(ui::geometry(btn), rows[i].geometry);
        EXPECT_EQ(ui::button_text(btn), rows[i].text);
    }
}

TEST_F(PreviewScreen, LeavesEveryPixelOutsideTheButtonsFullyTransparent)
{
    open();
    // A pixel of 0 is fully transparent; x 135 falls between the edges at 130 and 140, and x 470
    // lies past RELAY's right edge at 460.
    EXPECT_EQ(ui::pixel(0, 0), 0u);
    EXPECT_EQ(ui::pixel(kWidth / 2, kHeight / 2), 0u);
    EXPECT_EQ(ui::pixel(kWidth - 1, kHeight - 1), 0u);
    EXPECT_EQ(ui::pixel(135, 365), 0u); // the gap between "Switch" and "setting"
    EXPECT_EQ(ui::pixel(470, 365), 0u); // right of "RELAY"
    // The buttons themselves are drawn opaque.
    EXPECT_EQ(ui::pixel(20, 365) >> 24, 0xFFu);
    EXPECT_EQ(ui::pixel(380, 365) >> 24, 0xFFu);
}

TEST_F(PreviewScreen, SwitchFlipsTheCameraAndTwiceReturnsToCameraOne)
{
    open();
    // The window's vi_pipe follows g_sensor_id. The image is rebuilt with four buttons, and the
    // screen still holds only two children, not duplicates.
    ui::click(button(kSwitch));
    EXPECT_EQ(g_sensor_id, 0);
    EXPECT_EQ(window().vi_pipe, 0);
    ASSERT_EQ(ui::child_count(image()), 4);
    ui::click(button(kSwitch));
    EXPECT_EQ(g_sensor_id, 1);
    EXPECT_EQ(window().vi_pipe, 1);
    EXPECT_EQ(ui::child_count(lv_scr_act()), 2);
}

TEST_F(PreviewScreen, LedDrivesTheInverseLinesAndItsStateOutlivesARebuild)
{
    open();
    // The LED's starting state is not fixed, so the test accepts either level and checks that 121
    // always takes the inverse of 117; the export file ends holding 121.
    ui::click(button(kLed));
    std::string led = gpio(117);
    ASSERT_TRUE(led == "1" || led == "0") << led;
    std::string inverse = led == "1" ? "0" : "1";
    EXPECT_EQ(gpio(121), inverse);
    EXPECT_EQ(root.read("/sys/class/gpio/gpio117/direction"), "out");
    EXPECT_EQ(root.read("/sys/class/gpio/export"), "121");

    ui::click(button(kSwitch));
    ui::click(button(kLed));
    EXPECT_EQ(gpio(117), inverse);
    EXPECT_EQ(gpio(121), led);
    EXPECT_EQ(gpio(145), "");
}

TEST_F(PreviewScreen, RelayTogglesLine145Only)
{
    open();
    ui::click(button(kRelay));
    std::string relay = gpio(145);
    ASSERT_TRUE(relay == "1" || relay == "0") << relay;
    // The export holds only "145" and both LED lines stay empty, so the relay touches no other
    // line.
    EXPECT_EQ(root.read("/sys/class/gpio/export"), "145");
    EXPECT_EQ(gpio(117), "");
    EXPECT_EQ(gpio(121), "");
    ui::click(button(kRelay));
    EXPECT_EQ(gpio(145), relay == "1" ? "0" : "1");
}

TEST_F(PreviewScreen, SettingThenExitBringsThePreviewBackOnTheSameCamera)
{
    preview_set_sensor_id(0);
    g_sensor_id = 0;
    open();
    // While the settings screen is shown, the compositor has no video window; its exit button is
    // the third child of the settings screen's first child.
    ui::click(button(kSetting));
    EXPECT_EQ(lv_get_video_win_num(), 0);
    ASSERT_EQ(ui::child_count(lv_scr_act()), 1); // the settings screen alone
    lv_obj_t *exit = lv_obj_get_child(lv_obj_get_child(lv_scr_act(), 0), 2);
    ASSERT_EQ(ui::button_text(exit), "exit");
    ui::click(exit);

    ASSERT_EQ(ui::child_count(lv_scr_act()), 2);
    ASSERT_EQ(ui::child_count(image()), 4);
    EXPECT_EQ(window().vi_pipe, 0);
    // The preview holds no return callback now: "Switch" works as before.
    ui::click(button(kSwitch));
    // After exit the preview is back on camera 0 (vi_pipe 0), and one Switch click moves it to
    // camera 1.
    EXPECT_EQ(window().vi_pipe, 1);
    EXPECT_EQ(ui::child_count(lv_scr_act()), 2);
}

TEST_F(PreviewScreen, StopTwiceDeletesFreesAndCallsOnlyOnce)
{
    // The first stop deletes the screen's objects, empties the window table and calls count_return
    // once; the second stop calls nothing.
    open(count_return);
    preview_stop();
    EXPECT_EQ(g_returns, 1);
    EXPECT_EQ(ui::child_count(lv_scr_act()), 0);
    EXPECT_EQ(lv_get_video_win_num(), 0);
    preview_stop();
    EXPECT_EQ(g_returns, 1);
    EXPECT_EQ(lv_get_video_win_num(), 0);
}

TEST_F(PreviewScreen, StopBeforeAnyStartOnlyEmptiesTheWindowTable)
{
    // An unrelated object and a window are created without the preview; preview_stop then clears
    // the whole window table but leaves the object alive.
    lv_obj_t *other = lv_obj_create(lv_scr_act());
    ASSERT_EQ(lv_creat_video_win(2), 0);
    preview_stop();
    EXPECT_TRUE(lv_obj_is_valid(other));
    EXPECT_EQ(ui::child_count(lv_scr_act()), 1);
    EXPECT_EQ(lv_get_video_win_num(), 0);
    EXPECT_EQ(g_returns, 0);
}

TEST_F(PreviewScreen, ButtonsIgnoreEveryEventButClicked)
{
    const lv_event_code_t others[] = {LV_EVENT_PRESSED,      LV_EVENT_PRESSING,
                                      LV_EVENT_PRESS_LOST,   LV_EVENT_SHORT_CLICKED,
                                      LV_EVENT_LONG_PRESSED, LV_EVENT_LONG_PRESSED_REPEAT,
                                      LV_EVENT_RELEASED,     LV_EVENT_FOCUSED};
    open();
    for (lv_event_code_t code : others) {
        SCOPED_TRACE(code);
        // Sent straight to every button, these codes must leave the screen, the window and the
        // sensor id unchanged; an empty export file at the end shows that no GPIO was written.
        for (Button b : {kSwitch, kSetting, kLed, kRelay})
            lv_event_send(button(b), code, nullptr);
        EXPECT_EQ(ui::child_count(lv_scr_act()), 2);
        EXPECT_EQ(window().vi_pipe, 1);
        EXPECT_EQ(g_sensor_id, 1);
    }
    EXPECT_EQ(root.read("/sys/class/gpio/export"), "");
}

} // namespace
