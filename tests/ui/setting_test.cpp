// The settings screen on a real LVGL, driven through a pointer like a finger.

#include "lvgl_harness.h"
#include "setting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

namespace ui = lvgl_harness;

// The harness screen's size; the background image must cover it exactly, which the first test
// checks as "0,0 480x400".
constexpr int kWidth = 480;
constexpr int kHeight = 400;

// How often the settings screen called its return callback; SetUp zeroes it because count_return
// is a plain function that cannot carry state of its own.
int g_returns;
void count_return()
{
    ++g_returns;
}

class SettingScreen : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ui::start(kWidth, kHeight);
        g_returns = 0;
    }
    // setting_stop runs before ui::stop, so any screen a test left open is removed while LVGL is
    // still running; it must also do nothing when no screen is open.
    void TearDown() override
    {
        setting_stop();
        ui::stop();
    }

    // The screen's one object on the active screen: the background image.
    static lv_obj_t *background() { return lv_obj_get_child(lv_scr_act(), 0); }
    // Children of the background in creation order: 0 the counting button, 1 the switch, 2 the
    // exit button, as the first test asserts.
    static lv_obj_t *widget(int index) { return lv_obj_get_child(background(), index); }
    static lv_obj_t *counter_button() { return widget(0); }
    static lv_obj_t *exit_button() { return widget(2); }

    // Running LVGL for 40 ms after building lets layout and drawing happen before geometry, pixels
    // or clicks are checked.
    void open()
    {
        setting_start(count_return);
        ui::run_ms(40);
    }

    // The number shown in "Button: %d"; -1 while the label reads "Button".
    static int shown_count()
    {
        std::string text = ui::button_text(counter_button());
        const std::string prefix = "Button: ";
        // rfind at position 0 only matches at the very start, so the bare label "Button" gives -1
        // and "Button: 7" gives 7.
        if (text.rfind(prefix, 0) != 0)
            return -1;
        return std::atoi(text.c_str() + prefix.size());
    }
};

TEST_F(SettingScreen, BuildsTheColumnOfWidgetsOverAGreyBackground)
{
    open();
    ASSERT_EQ(ui::child_count(lv_scr_act()), 1);
    EXPECT_TRUE(lv_obj_check_type(background(), &lv_img_class));
    EXPECT_EQ(ui::geometry(background()), "0,0 480x400");
    ASSERT_EQ(ui::child_count(background()), 3);

    struct Expected {
        const lv_obj_class_t *type;
        const char *geometry;
        const char *text;
    };
    const Expected rows[] = {
        {&lv_btn_class, "10,10 120x50", "Button"},
        {&lv_switch_class, "10,70 60x30", nullptr},
        {&lv_btn_class, "10,120 120x50", "exit"},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(lv_obj_check_type(widget(i), rows[i].type));
        EXPECT_EQ(ui::geometry(widget(i)), rows[i].geometry);
        if (rows[i].text != nullptr)
            EXPECT_EQ(ui::button_text(widget(i)), rows[i].text);
        else
            EXPECT_EQ(ui::child_count(widget(i)), 0);
    }
    // Opaque grey wherever no widget is drawn.
    EXPECT_EQ(ui::pixel(kWidth - 1, kHeight - 1), 0xFF555555u);
    EXPECT_EQ(ui::pixel(300, 200), 0xFF555555u);
    EXPECT_EQ(ui::pixel(0, 0), 0xFF555555u);
}

TEST_F(SettingScreen, ButtonCountsClicksAndTheCountOutlivesTheScreen)
{
    open();
    // The count outlives one screen and even one test, so its starting value is unknown; the test
    // reads the first shown value and checks the rest relative to it, modulo 256: with first at
    // 255, two more clicks must show 1.
    ASSERT_EQ(shown_count(), -1);
    ui::click(counter_button());
    int first = shown_count();
    ASSERT_GE(first, 0);
    ui::click(counter_button());
    ui::click(counter_button());
    EXPECT_EQ(shown_count(), (first + 2) % 256);

    ui::click(exit_button());
    open();
    // A reopened screen shows the plain label until its first click, even though the count behind
    // it was kept.
    EXPECT_EQ(ui::button_text(counter_button()), "Button");
    ui::click(counter_button());
    EXPECT_EQ(shown_count(), (first + 3) % 256);
}

TEST_F(SettingScreen, CountWrapsToTheSameValueAfter256Clicks)
{
    open();
    ui::click(counter_button());
    int before = shown_count();
    // Sending CLICKED directly skips a real press and release, so the loop runs without LVGL
    // timers; 256 steps of a count that wraps at 256 bring it back to where it began.
    for (int i = 0; i < 256; ++i)
        lv_event_send(counter_button(), LV_EVENT_CLICKED, nullptr);
    EXPECT_EQ(shown_count(), before);
    lv_event_send(counter_button(), LV_EVENT_CLICKED, nullptr);
    EXPECT_EQ(shown_count(), (before + 1) % 256);
}

TEST_F(SettingScreen, ButtonsIgnoreEveryEventButClicked)
{
    const lv_event_code_t others[] = {LV_EVENT_PRESSED,      LV_EVENT_PRESSING,
                                      LV_EVENT_PRESS_LOST,   LV_EVENT_SHORT_CLICKED,
                                      LV_EVENT_LONG_PRESSED, LV_EVENT_LONG_PRESSED_REPEAT,
                                      LV_EVENT_RELEASED,     LV_EVENT_FOCUSED,
                                      LV_EVENT_DEFOCUSED,    LV_EVENT_VALUE_CHANGED};
    open();
    for (lv_event_code_t code : others) {
        SCOPED_TRACE(code);
        // Each non-click event goes to both buttons and to the switch; none may change the label,
        // the number of widgets or the return count.
        lv_event_send(counter_button(), code, nullptr);
        lv_event_send(exit_button(), code, nullptr);
        lv_event_send(widget(1), code, nullptr);
        EXPECT_EQ(ui::button_text(counter_button()), "Button");
        EXPECT_EQ(ui::child_count(background()), 3);
        EXPECT_EQ(g_returns, 0);
    }
}

TEST_F(SettingScreen, SwitchTogglesItsOwnLookAndNothingElse)
{
    open();
    lv_obj_t *sw = widget(1);
    // The switch starts unchecked, and each click flips only its own checked state.
    EXPECT_FALSE(lv_obj_has_state(sw, LV_STATE_CHECKED));
    ui::click(sw);
    EXPECT_TRUE(lv_obj_has_state(sw, LV_STATE_CHECKED));
    EXPECT_EQ(ui::button_text(counter_button()), "Button");
    EXPECT_EQ(ui::child_count(background()), 3);
    EXPECT_EQ(g_returns, 0);
    ui::click(sw);
    EXPECT_FALSE(lv_obj_has_state(sw, LV_STATE_CHECKED));
}

TEST_F(SettingScreen, ExitRemovesTheScreenAndReturnsOnce)
{
    open();
    ui::click(exit_button());
    EXPECT_EQ(ui::child_count(lv_scr_act()), 0);
    EXPECT_EQ(g_returns, 1);
    // A stop after exit finds no screen, so the return count must stay at one.
    setting_stop();
    EXPECT_EQ(g_returns, 1);
}

TEST_F(SettingScreen, StopWithoutAScreenDeletesAndCallsNothing)
{
    // An object that is not the settings screen must survive setting_stop untouched.
    lv_obj_t *other = lv_obj_create(lv_scr_act());
    setting_stop();
    EXPECT_EQ(ui::child_count(lv_scr_act()), 1);
    EXPECT_TRUE(lv_obj_is_valid(other));
    EXPECT_EQ(g_returns, 0);
}

TEST_F(SettingScreen, RepeatedVisitsLeaveNoWidgetsBehind)
{
    // Five rounds of open, click and exit must each leave the active screen empty and add exactly
    // one return.
    for (int visit = 0; visit < 5; ++visit) {
        SCOPED_TRACE(visit);
        open();
        ASSERT_EQ(ui::child_count(lv_scr_act()), 1);
        ui::click(counter_button());
        ui::click(exit_button());
        EXPECT_EQ(ui::child_count(lv_scr_act()), 0);
        EXPECT_EQ(g_returns, visit + 1);
    }
}

TEST_F(SettingScreen, ReturnCallbackMayBuildTheNextScreenInsideTheExitClick)
{
    // The preview's way back: its return callback builds a screen from inside the
    // "exit" click that is deleting this one.
    static int reopened;
    // The lambda has no captures so it can convert to a plain function pointer, which is why its
    // counter is static rather than local.
    reopened = 0;
    setting_start([] {
        ++reopened;
        // The nested screen gets no callback; nothing clicks its exit, and TearDown's setting_stop
        // removes it.
        setting_start(nullptr);
    });
    ui::run_ms(40);
    ui::click(exit_button());
    EXPECT_EQ(reopened, 1);
    // One child means the old screen is gone and only the one built inside the exit click remains.
    EXPECT_EQ(ui::child_count(lv_scr_act()), 1);
    EXPECT_EQ(ui::button_text(counter_button()), "Button");
}

} // namespace
