// The panel viewer's parts without a window: the touch records it writes (read back
// by the panel's own touch reader), the GPIO levels, what it says about the panel, its
// text, its command line and its choice of video drivers. Its display-file reader is
// the shared one, tested with the display file.

#include "display_drivers.h"
#include "gpio_levels.h"
#include "panel_watch.h"
#include "text_font.h"
#include "touch_writer.h"
#include "viewer_options.h"

#include "output_capture.h"
#include "sandbox_root.h"
#include "touch_sandbox.h"
#include "tp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The touch reader on an unregistered pointer driver: no display, so no clamping.
struct PointerPoll {
    lv_coord_t x, y;
    lv_indev_state_t state;
};

PointerPoll poll_reader()
{
    lv_indev_drv_t drv;
    lv_indev_drv_init(&drv);
    drv.type = LV_INDEV_TYPE_POINTER;
    lv_indev_data_t data{};
    capture_output([&] { tp_read(&drv, &data); }); // the reader's key lines
    return PointerPoll{data.point.x, data.point.y, data.state};
}

class ViewerTouch : public ::testing::Test {
  protected:
    void SetUp() override { tp_init(0); }
    TouchSandbox sandbox_;
    // Patient enough that a slow machine never lets a release overtake its press.
    TouchWriter writer_{sandbox_.root() + "/dev/input/event0", std::chrono::hours(1)};
};

TEST_F(ViewerTouch, PressDragAndReleaseReachTheTouchReader)
{
    writer_.press(100, 700);
    PointerPoll p = poll_reader();
    EXPECT_EQ(p.state, LV_INDEV_STATE_PRESSED);
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, 700);

    writer_.move(120, 650);
    p = poll_reader();
    EXPECT_EQ(p.state, LV_INDEV_STATE_PRESSED);
    EXPECT_EQ(p.x, 120);
    EXPECT_EQ(p.y, 650);

    writer_.release();
    p = poll_reader();
    EXPECT_EQ(p.state, LV_INDEV_STATE_RELEASED);
    EXPECT_EQ(p.x, 120);
}

TEST_F(ViewerTouch, QuickClickStillShowsThePressToTheReader)
{
    writer_.press(10, 20);
    writer_.release(); // the press is still queued: the release must wait
    writer_.pump();
    EXPECT_EQ(poll_reader().state, LV_INDEV_STATE_PRESSED);
    EXPECT_EQ(poll_reader().state, LV_INDEV_STATE_PRESSED); // nothing written yet
    writer_.pump();
    EXPECT_EQ(poll_reader().state, LV_INDEV_STATE_RELEASED);
}

TEST_F(ViewerTouch, NewPressSendsTheWaitingReleaseFirst)
{
    writer_.press(10, 20);
    writer_.release();
    writer_.press(30, 40);
    // All queued before one poll: the reader shows them in turn, one change a poll, so
    // the release between the presses shows that it was sent first.
    PointerPoll p = poll_reader();
    EXPECT_EQ(p.state, LV_INDEV_STATE_PRESSED);
    EXPECT_EQ(p.x, 10);
    p = poll_reader();
    EXPECT_EQ(p.state, LV_INDEV_STATE_RELEASED);
    EXPECT_EQ(p.x, 10);
    p = poll_reader();
    EXPECT_EQ(p.state, LV_INDEV_STATE_PRESSED);
    EXPECT_EQ(p.x, 30);
    writer_.release();
    writer_.pump();
    EXPECT_EQ(poll_reader().state, LV_INDEV_STATE_RELEASED);
}

TEST(GpioLevels, ReadsTheFirstCharacterOfEachValueFile)
{
    SandboxRoot root;
    struct Case {
        int line;
        const char *content; // null: no file
        int level;
    };
    const Case cases[] = {{117, "1\n", 1}, {121, "0\n", 0}, {145, nullptr, -1},
                          {118, "", -1},   {119, "x", -1},  {120, "1", 1}};
    std::vector<std::string> made;
    for (const Case &c : cases) {
        if (c.content == nullptr)
            continue;
        const std::string value = "/sys/class/gpio/gpio" + std::to_string(c.line) + "/value";
        root.make_file(value);
        FILE *f = fopen(root.path(value).c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs(c.content, f);
        fclose(f);
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(gpio_level_read(root.dir(), c.line), c.level);
    }
    EXPECT_EQ(gpio_levels_read(root.dir()), (std::array<int, 3>{1, 0, -1}));
}

TEST(PanelWatch, TellsWaitingShowingStoppedAndBackOnceEach)
{
    using std::chrono::milliseconds;
    const PanelWatch::Clock::time_point t0{};
    struct Step {
        int at_ms;
        bool have_frame;
        uint64_t counter;
        PanelState state;
        bool told;
    };
    const Step steps[] = {
        {0, false, 0, PanelState::Waiting, true}, // the first look always tells
        {500, false, 0, PanelState::Waiting, false},
        {600, true, 7, PanelState::Showing, true},
        {2500, true, 7, PanelState::Showing, false}, // still within the limit
        {2600, true, 7, PanelState::Stopped, true},
        {5000, true, 7, PanelState::Stopped, false},
        {5100, true, 8, PanelState::Showing, true},
        {5200, false, 0, PanelState::Waiting, true}, // the file went away
        {9000, true, 8, PanelState::Showing, true},  // back, same counter: a new start
    };
    PanelWatch watch("/run/panel.fb");
    for (const Step &s : steps) {
        SCOPED_TRACE(s.at_ms);
        EXPECT_EQ(watch.update(s.have_frame, s.counter, t0 + milliseconds(s.at_ms)), s.told);
        EXPECT_EQ(watch.state(), s.state);
    }
}

TEST(PanelWatch, MessagesNameTheDisplayFile)
{
    const PanelWatch::Clock::time_point t0{};
    PanelWatch watch("/run/panel.fb");
    watch.update(false, 0, t0);
    EXPECT_EQ(watch.message(), "waiting for the panel at /run/panel.fb");
    watch.update(true, 3, t0);
    EXPECT_EQ(watch.message(), "showing the panel at /run/panel.fb");
    watch.update(true, 3, t0 + PanelWatch::kStillLimit);
    EXPECT_EQ(watch.message().rfind("panel stopped: no new frame in /run/panel.fb", 0), 0u)
        << watch.message();
}

TEST(DisplayDrivers, OnlyDriversThatShowAWindowAndWhyThereIsNone)
{
    struct Case {
        const char *sdl, *x, *wayland;
        const char *drivers;
        const char *problem; // part of it
    };
    const Case cases[] = {
        {nullptr, ":0", nullptr, "x11", ""},
        {nullptr, nullptr, "wayland-0", "wayland", ""},
        {nullptr, ":1", "wayland-0", "x11,wayland", ""},
        {"kmsdrm", nullptr, nullptr, "kmsdrm", ""}, // asked for by name
        {nullptr, nullptr, nullptr, "", "DISPLAY is not set"},
        {"", "", "", "", "DISPLAY is not set"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.x ? c.x : "-") + " " + (c.wayland ? c.wayland : "-"));
        std::string problem;
        EXPECT_EQ(display_drivers(c.sdl, c.x, c.wayland, &problem), c.drivers);
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        EXPECT_EQ(problem.empty(), *c.problem == '\0');
    }
}

class ViewerOptionsTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        setenv("PANEL_DISPLAY_FILE", "/env/panel.fb", 1);
        setenv("PANEL_SYSROOT", "/env/root", 1);
    }
    KeptEnvironmentVariable display_file_{"PANEL_DISPLAY_FILE"};
    KeptEnvironmentVariable sysroot_{"PANEL_SYSROOT"};
    ViewerCommand parse(std::vector<const char *> args)
    {
        args.insert(args.begin(), "panel-viewer");
        problem.clear();
        return viewer_options_parse(static_cast<int>(args.size()), const_cast<char **>(args.data()),
                                    &opt, &problem);
    }
    ViewerOptions opt;
    std::string problem;
};

TEST_F(ViewerOptionsTest, OptionsOverTheEnvironment)
{
    EXPECT_EQ(parse({}), ViewerCommand::Run);
    EXPECT_EQ(opt.display_file, "/env/panel.fb");
    EXPECT_EQ(opt.sysroot, "/env/root");
    EXPECT_EQ(parse({"--sysroot", "/mine", "--display", "/mine/fb"}), ViewerCommand::Run);
    EXPECT_EQ(opt.display_file, "/mine/fb");
    EXPECT_EQ(opt.sysroot, "/mine");
    EXPECT_EQ(parse({"--display", "/x", "--help"}), ViewerCommand::Help);
}

TEST_F(ViewerOptionsTest, WrongOrMissingValuesSayWhat)
{
    struct Case {
        std::vector<const char *> args;
        const char *unset_env;
        const char *says;
    };
    const Case cases[] = {
        {{"--frobnicate"}, nullptr, "--frobnicate"},
        {{"--display"}, nullptr, "--display"},
        {{}, "PANEL_DISPLAY_FILE", "give --display FILE or set PANEL_DISPLAY_FILE"},
        {{}, "PANEL_SYSROOT", "give --sysroot DIR or set PANEL_SYSROOT"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.says);
        SetUp();
        if (c.unset_env != nullptr)
            unsetenv(c.unset_env);
        EXPECT_EQ(parse(c.args), ViewerCommand::Bad);
        EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
    }
}

TEST(TextFontPath, EnvironmentNamesTheFontElseTheOneSetupInstalls)
{
    unsetenv("PANEL_FONT_FILE");
    std::string installed = text_font_path();
    EXPECT_EQ(access(installed.c_str(), R_OK), 0) << installed << " (run scripts/setup)";
    setenv("PANEL_FONT_FILE", "/elsewhere/font.woff", 1);
    EXPECT_EQ(text_font_path(), "/elsewhere/font.woff");
    unsetenv("PANEL_FONT_FILE");
}

class TextFontTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(font.open(text_font_path(), 16, &error)) << error;
    }
    TextFont font;
};

TEST_F(TextFontTest, RendersAntiAliasedTextOfItsMeasuredWidth)
{
    TextBitmap label = font.render("LED inverse");
    EXPECT_EQ(label.width, font.measure("LED inverse"));
    EXPECT_GT(label.width, font.measure("LED"));
    EXPECT_EQ(label.height, font.line_height());
    EXPECT_GE(label.height, 16);
    size_t ink = 0, edge = 0;
    for (uint8_t c : label.coverage) {
        ink += c == 255;
        edge += c > 0 && c < 255;
    }
    EXPECT_GT(ink, 20u);
    EXPECT_GT(edge, 20u); // smooth edges, not blocks of whole pixels
    // The left column of "L" has ink; the space's columns between the words have none.
    int space_x = font.measure("LED") + 1;
    size_t in_space = 0;
    for (int y = 0; y < label.height; y++)
        in_space += label.coverage[static_cast<size_t>(y) * label.width + space_x];
    EXPECT_EQ(in_space, 0u);
}

TEST_F(TextFontTest, WrapsAtSpacesAndBreaksWordsTooWideAlone)
{
    const std::string text = "waiting for the panel at /a/rather/long/path/to/the/panel.fb";
    const int width = font.measure("waiting for the panel");
    std::vector<std::string> lines = font.wrap(text, width);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "waiting for the panel");
    std::string joined;
    for (const std::string &line : lines) {
        EXPECT_LE(font.measure(line), width) << line;
        joined += line;
    }
    std::string without_spaces = text;
    without_spaces.erase(std::remove(without_spaces.begin(), without_spaces.end(), ' '),
                         without_spaces.end());
    joined.erase(std::remove(joined.begin(), joined.end(), ' '), joined.end());
    EXPECT_EQ(joined, without_spaces); // nothing lost
}

TEST(TextFont, MissingFileIsRefusedWithItsPath)
{
    TextFont font;
    std::string error;
    EXPECT_FALSE(font.open("/no/such/font.woff", 16, &error));
    EXPECT_FALSE(font.is_open());
    EXPECT_NE(error.find("/no/such/font.woff"), std::string::npos) << error;
    EXPECT_EQ(font.render("x").width, 0);
}

} // namespace
