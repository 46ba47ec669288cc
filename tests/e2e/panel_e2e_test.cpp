// camera_panel end to end: the program runs as a process in a private sandbox root
// and is driven only from outside, as a user would.

#include "panel_process.h"
#include "test_wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>
#include <sys/wait.h>

namespace {

using std::chrono::milliseconds;

// Sensor 1 and sensor 0 share no colour, so the panel tells which one it shows.
const QuadPicture kSensor1 = {{230, 30, 30}, {30, 200, 30}, {30, 30, 230}, {240, 240, 240}};
const QuadPicture kSensor0 = {{230, 230, 30}, {30, 220, 220}, {220, 30, 220}, {240, 140, 30}};

// NV12 there and BGRA back again through the 2D engine.
constexpr int kCameraTolerance = 48;
constexpr int kExactTolerance = 6;

// The preview's buttons: left edge and width; all 50 high, 10 above the bottom edge.
struct ButtonSpot {
    const char *label;
    int x, width;
};
const ButtonSpot kSwitch = {"Switch", 10, 120};
const ButtonSpot kSetting = {"setting", 140, 120};
const ButtonSpot kLed = {"LED", 270, 90};
const ButtonSpot kRelay = {"RELAY", 370, 90};
const ButtonSpot kButtons[] = {kSwitch, kSetting, kLed, kRelay};

// The settings screen's buttons: top edge; all at x 10, 120 x 50.
constexpr int kCounterTop = 10;
constexpr int kExitTop = 120;

struct Spot {
    int x, y;
};

int bottom_row(const PanelFrame &f)
{
    return f.height - 10 - 25;
}

// Inside a button, clear of its label and its rounded corners.
Spot probe(const PanelFrame &f, const ButtonSpot &b)
{
    return {b.x + 8, bottom_row(f)};
}

// Turned 90 degrees clockwise: the camera's left column becomes the top row.
bool shows_turned(const PanelFrame &f, const QuadPicture &p, std::string *why = nullptr)
{
    const struct {
        Spot at;
        Rgb want;
    } checks[] = {
        {{f.width / 4, f.height / 4}, p.bottom_left},
        {{3 * f.width / 4, f.height / 4}, p.top_left},
        {{f.width / 4, 3 * f.height / 4}, p.bottom_right},
        {{3 * f.width / 4, 3 * f.height / 4}, p.top_right},
        // Between and beside the buttons the UI is transparent too.
        {{135, bottom_row(f)}, p.bottom_right},
        {{f.width - 20, bottom_row(f)}, p.top_right},
    };
    for (const auto &c : checks) {
        Rgb got = f.rgb(c.at.x, c.at.y);
        if (!colour_near(got, c.want, kCameraTolerance)) {
            if (why != nullptr)
                *why = "at " + std::to_string(c.at.x) + "," + std::to_string(c.at.y) + ": " +
                       describe(got) + ", want " + describe(c.want);
            return false;
        }
    }
    return true;
}

// The four buttons drawn alike and opaque over the picture along the bottom edge.
bool shows_buttons(const PanelFrame &f, const QuadPicture &p)
{
    Rgb first = f.rgb(probe(f, kSwitch).x, probe(f, kSwitch).y);
    for (const ButtonSpot &b : kButtons) {
        Rgb got = f.rgb(probe(f, b).x, probe(f, b).y);
        if (!colour_near(got, first, kExactTolerance) ||
            colour_near(got, b.x < f.width / 2 ? p.bottom_right : p.top_right, kCameraTolerance))
            return false;
    }
    return true;
}

bool shows_preview(const PanelFrame &f, const QuadPicture &p)
{
    return shows_turned(f, p) && shows_buttons(f, p);
}

bool shows_settings(const PanelFrame &f)
{
    const Rgb grey = {0x55, 0x55, 0x55};
    return colour_near(f.rgb(f.width / 2, f.height / 2), grey, kExactTolerance) &&
           colour_near(f.rgb(f.width - 5, f.height - 5), grey, kExactTolerance) &&
           colour_near(f.rgb(300, 40), grey, kExactTolerance);
}

// The pixels of a rectangle, for telling a label's text change.
std::vector<uint32_t> region(const PanelFrame &f, int x, int y, int w, int h)
{
    std::vector<uint32_t> px;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            px.push_back(f.at(i, j));
    return px;
}

bool differs(const Rgb &a, const Rgb &b)
{
    return !colour_near(a, b, kExactTolerance);
}

class PanelEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override
    {
        panel.set_sensor_picture(0, kSensor0);
        panel.set_sensor_picture(1, kSensor1);
    }

    void TearDown() override
    {
        if (HasFailure()) {
            std::cout << "--- camera_panel stdout:\n"
                      << panel.output() << "\n--- stderr:\n"
                      << panel.errors() << "\n";
        }
    }

    void start_and_wait_for_preview()
    {
        panel.start();
        PanelFrame last;
        ::testing::AssertionResult shown =
            panel.wait_frame([](const PanelFrame &f) { return shows_preview(f, kSensor1); }, &last);
        std::string why;
        if (last.valid() && shows_turned(last, kSensor1, &why))
            why = "buttons missing";
        ASSERT_TRUE(shown) << why;
    }

    // Taps the centre of a button. The press shows as the pressed look at the probe
    // pixel; the release as that look going (back to idle, or another screen).
    void tap(Spot centre, Spot probe_at)
    {
        PanelFrame before;
        ASSERT_TRUE(panel.frame(&before));
        Rgb idle = before.rgb(probe_at.x, probe_at.y);
        Rgb pressed_look = idle;
        bool tapped = panel.tap(
            centre.x, centre.y,
            [&](const PanelFrame &f) {
                pressed_look = f.rgb(probe_at.x, probe_at.y);
                return differs(pressed_look, idle);
            },
            [&](const PanelFrame &f) {
                return differs(f.rgb(probe_at.x, probe_at.y), pressed_look);
            });
        ASSERT_TRUE(tapped) << "no pressed look, or it stayed, at " << probe_at.x << ","
                            << probe_at.y;
    }

    void tap_button(const ButtonSpot &b)
    {
        SCOPED_TRACE(b.label);
        PanelFrame f;
        ASSERT_TRUE(panel.frame(&f));
        tap({b.x + b.width / 2, bottom_row(f)}, probe(f, b));
    }

    void tap_settings_button(int top) { tap({70, top + 25}, {18, top + 25}); }

    void expect_preview_of(const QuadPicture &p)
    {
        PanelFrame last;
        ::testing::AssertionResult shown =
            panel.wait_frame([&](const PanelFrame &f) { return shows_preview(f, p); }, &last);
        std::string why;
        if (last.valid() && shows_turned(last, p, &why))
            why = "buttons missing";
        EXPECT_TRUE(shown) << why;
    }

    void expect_gpio(int line, const char *level)
    {
        std::string path = "/sys/class/gpio/gpio" + std::to_string(line) + "/value";
        EXPECT_TRUE(panel.wait_file(path, level)) << "GPIO " << line;
    }

    int interrupt_and_wait()
    {
        panel.interrupt();
        int status = -1;
        EXPECT_TRUE(panel.wait_exit(&status)) << "after SIGINT";
        return status;
    }

    // SIGINT: status 0, the handler's error line, then the display path's teardown
    // (the second camera's finds the display output already down).
    void expect_orderly_shutdown()
    {
        EXPECT_EQ(interrupt_and_wait(), 0);
        std::string out = panel.output();
        const std::string handler_line = "[cmpi] E sig_proc(";
        size_t signo = out.find(handler_line);
        ASSERT_NE(signo, std::string::npos) << out;
        EXPECT_EQ(out.substr(out.find("): ", signo) + 3, 31),
                  "\33[31m\33[1mreceived signo 2 \33[0m\n");
        EXPECT_NE(out.find("RK_MPI_VO_DisableChn failed", signo), std::string::npos)
            << out.substr(signo);
    }

    PanelProcess panel;
};

TEST_F(PanelEndToEnd, ShowsSensorOneTurnedWithTheFourButtonsAlongTheBottom)
{
    ASSERT_NO_FATAL_FAILURE(start_and_wait_for_preview());
    PanelFrame first;
    ASSERT_TRUE(panel.frame(&first));
    // Frames keep coming.
    EXPECT_TRUE(panel.wait_frame([&](const PanelFrame &f) { return f.counter > first.counter; }));
    EXPECT_EQ(interrupt_and_wait(), 0);
}

TEST_F(PanelEndToEnd, SwitchBringsSensorZeroAndASecondSwitchSensorOne)
{
    ASSERT_NO_FATAL_FAILURE(start_and_wait_for_preview());
    ASSERT_NO_FATAL_FAILURE(tap_button(kSwitch));
    expect_preview_of(kSensor0);
    ASSERT_NO_FATAL_FAILURE(tap_button(kSwitch));
    expect_preview_of(kSensor1);
    EXPECT_EQ(interrupt_and_wait(), 0);
}

TEST_F(PanelEndToEnd, LedDrivesInverseLevelsAndRelayItsOwnLine)
{
    ASSERT_NO_FATAL_FAILURE(start_and_wait_for_preview());
    // Nothing is written before the first tap.
    EXPECT_EQ(panel.root().read("/sys/class/gpio/export"), "");
    ASSERT_NO_FATAL_FAILURE(tap_button(kLed));
    expect_gpio(117, "1");
    expect_gpio(121, "0");
    ASSERT_NO_FATAL_FAILURE(tap_button(kLed));
    expect_gpio(117, "0");
    expect_gpio(121, "1");
    EXPECT_EQ(panel.root().read("/sys/class/gpio/gpio145/value"), "");
    ASSERT_NO_FATAL_FAILURE(tap_button(kRelay));
    expect_gpio(145, "1");
    ASSERT_NO_FATAL_FAILURE(tap_button(kRelay));
    expect_gpio(145, "0");
    EXPECT_EQ(panel.root().read("/sys/class/gpio/gpio145/direction"), "out");
    EXPECT_EQ(interrupt_and_wait(), 0);
}

TEST_F(PanelEndToEnd, SettingShowsTheGreyScreenThatCountsAndExitsToTheSameCamera)
{
    ASSERT_NO_FATAL_FAILURE(start_and_wait_for_preview());
    ASSERT_NO_FATAL_FAILURE(tap_button(kSwitch));
    expect_preview_of(kSensor0);
    ASSERT_NO_FATAL_FAILURE(tap_button(kSetting));
    ASSERT_TRUE(panel.wait_frame(shows_settings)) << "no grey settings screen";

    // Each tap on "Button" changes its label ("Button: 1", "Button: 2").
    for (int tap_count = 1; tap_count <= 2; ++tap_count) {
        SCOPED_TRACE(tap_count);
        PanelFrame before;
        ASSERT_TRUE(panel.frame(&before));
        std::vector<uint32_t> label = region(before, 10, kCounterTop, 120, 50);
        ASSERT_NO_FATAL_FAILURE(tap_settings_button(kCounterTop));
        EXPECT_TRUE(panel.wait_frame([&](const PanelFrame &f) {
            return region(f, 10, kCounterTop, 120, 50) != label;
        })) << "the counting button's label never changed";
    }
    ASSERT_NO_FATAL_FAILURE(tap_settings_button(kExitTop));
    expect_preview_of(kSensor0);
    EXPECT_EQ(interrupt_and_wait(), 0);
}

TEST_F(PanelEndToEnd, SigintEndsWithStatusZeroAfterTheShutdownOrder)
{
    ASSERT_NO_FATAL_FAILURE(start_and_wait_for_preview());
    expect_orderly_shutdown();
}

// The handler's line goes through the media framework's logger at error level: a level
// below error keeps it back, as it keeps back every other error line (the tests above
// see it at the default level).
TEST_F(PanelEndToEnd, TheSigintLineIsKeptBackBelowTheErrorLevel)
{
    panel.root().make_file("/tmp/rt_log_level");
    std::ofstream(panel.root().path("/tmp/rt_log_level")) << "1\n";
    start_and_wait_for_preview();
    EXPECT_EQ(interrupt_and_wait(), 0);
    const std::string out = panel.output();
    EXPECT_EQ(out.find("received signo"), std::string::npos) << out;
}

// The test's output file is no terminal, so without line buffering the start-up lines
// would wait in the program's buffer while the handler's line is written at once.
TEST_F(PanelEndToEnd, OutputLinesKeepTheirOrderWhenTheOutputIsAFile)
{
    ASSERT_NO_FATAL_FAILURE(start_and_wait_for_preview());
    EXPECT_EQ(interrupt_and_wait(), 0);
    const std::string out = panel.output();
    const size_t started = out.find("RK_MPI_VO_EnableChn success\n");
    const size_t signo = out.find("received signo 2");
    const size_t stopped = out.find("RK_MPI_VO_DisableChn failed");
    ASSERT_NE(started, std::string::npos) << out;
    ASSERT_NE(signo, std::string::npos) << out;
    ASSERT_NE(stopped, std::string::npos) << out;
    EXPECT_LT(started, signo) << out;
    EXPECT_LT(signo, stopped) << out;
}

TEST_F(PanelEndToEnd, SigintWhileTheSettingsScreenIsShownStillShutsDown)
{
    ASSERT_NO_FATAL_FAILURE(start_and_wait_for_preview());
    ASSERT_NO_FATAL_FAILURE(tap_button(kSetting));
    ASSERT_TRUE(panel.wait_frame(shows_settings)) << "no grey settings screen";
    expect_orderly_shutdown();
}

// The LED button's two GPIO writes hold the UI thread for 200 ms after its release.
constexpr milliseconds kLedBusy{200};
constexpr int kTapRounds = 5;

TEST_F(PanelEndToEnd, QuickTapsMadeWhileTheLedOutputsAreWrittenAreNotLost)
{
    ASSERT_NO_FATAL_FAILURE(start_and_wait_for_preview());
    for (int round = 1; round <= kTapRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const char *level = round % 2 == 1 ? "1" : "0";
        PanelFrame f;
        ASSERT_TRUE(panel.frame(&f));
        const Spot led_probe = probe(f, kLed);
        // The released look, as the untouched "Switch" shows it. The panel may not have
        // shown the last round's release yet (a slow machine, or an emulated one, makes
        // few frames a second): the press is only told from a released LED.
        const Rgb idle = f.rgb(probe(f, kSwitch).x, probe(f, kSwitch).y);
        ASSERT_TRUE(panel.wait_frame([&](const PanelFrame &g) {
            return !differs(g.rgb(led_probe.x, led_probe.y), idle);
        })) << "LED not shown released";
        ASSERT_TRUE(panel.press(kLed.x + kLed.width / 2, bottom_row(f), [&](const PanelFrame &g) {
            return differs(g.rgb(led_probe.x, led_probe.y), idle);
        })) << "no pressed look of LED";
        panel.lift();
        std::this_thread::sleep_for(kLedBusy);
        panel.quick_tap(kRelay.x + kRelay.width / 2, bottom_row(f));
        expect_gpio(117, level);
        expect_gpio(145, level);
        if (HasFailure())
            return;
    }
    EXPECT_EQ(interrupt_and_wait(), 0);
}

struct StartupFailure {
    const char *name;
    const char *faults;
    int exit_status;
    const char *output_end; // what standard output ends with; null: no output at all
    const char *never;      // a line of a later start-up step, which must not show
};

class PanelStartupFailure : public ::testing::TestWithParam<StartupFailure> {
  protected:
    PanelProcess panel;
};

TEST_P(PanelStartupFailure, EndsWithTheStatusAndMessageOfTheFailedStep)
{
    const StartupFailure &c = GetParam();
    panel.set_faults(c.faults);
    panel.start();
    int status = -1;
    ASSERT_TRUE(panel.wait_exit(&status)) << panel.output();
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), c.exit_status);
    std::string out = panel.output();
    if (c.output_end == nullptr) {
        EXPECT_EQ(out, "");
    } else {
        std::string end = c.output_end;
        ASSERT_GE(out.size(), end.size()) << out;
        EXPECT_EQ(out.substr(out.size() - end.size()), end) << out;
    }
    if (c.never != nullptr) {
        EXPECT_EQ(out.find(c.never), std::string::npos) << out;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, PanelStartupFailure,
    ::testing::Values(StartupFailure{"FrameworkInit", "RK_MPI_SYS_Init=0xA0028010", 255, nullptr,
                                     nullptr},
                      // The code's low byte is the exit status; the message has no line end.
                      // Neither camera 0 nor the display output is tried.
                      StartupFailure{"FirstCamera", "RK_MPI_VI_EnableChn=0xA0088009", 0x09,
                                     "rockit_pipe_get_video error", "RK_MPI_VO_SetPubAttr"}),
    [](const ::testing::TestParamInfo<StartupFailure> &param_info) {
        return param_info.param.name;
    });

TEST_F(PanelEndToEnd, DisplayPortFailureShutsDownAndEndsWithAFailureStatus)
{
    // The display path's own graphics buffer comes first; the UI's is the second.
    panel.set_faults("RK_MPI_VO_CreateGraphicsFrameBuffer=0:1");
    panel.start();
    int status = -1;
    ASSERT_TRUE(panel.wait_exit(&status)) << panel.output();
    // compositor_init's -1, as the low byte of the exit status.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255) << "status " << status;
    std::string out = panel.output();
    size_t failed = out.find("compositor_init error\n");
    ASSERT_NE(failed, std::string::npos) << out;
    EXPECT_EQ(out.find("compositor_init error", failed + 1), std::string::npos);
    EXPECT_NE(out.find("RK_MPI_VO_DisableChn failed", failed), std::string::npos) << out;
}

} // namespace
