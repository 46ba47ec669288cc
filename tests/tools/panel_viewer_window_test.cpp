// panel-viewer as a user meets it, on a virtual X display: the display file in its
// window, mouse clicks reaching the touch reader through the FIFO, the GPIO lamps
// following the sandbox's value files, what it says when there is no panel or the
// panel has stopped, and how it ends when it cannot open a window.

#include "child_process.h"
#include "gpio_panel.h"
#include "output_capture.h"
#include "test_wait.h"
#include "tp.h"
#include "touch_sandbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kPanelW = 200;
constexpr uint32_t kPanelH = 300;
// The window: the panel pixel for pixel, the GPIO column beside it.
const std::string kSettledSize =
    "WIDTH=" + std::to_string(kPanelW + kGpioPanelWidth) + "\nHEIGHT=" + std::to_string(kPanelH);

std::string command_output(const std::string &cmd)
{
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    if (p == nullptr)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

size_t count_of(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// A display file whose left half is red and right half blue, one frame shown; with
// `stripes`, columns red and blue by turns.
void write_display_file(const std::string &path, uint32_t w = kPanelW, uint32_t h = kPanelH,
                        bool stripes = false)
{
    std::vector<uint8_t> bytes(64 + size_t(w) * 4 * h);
    const uint32_t header[] = {w, h, w * 4, 0x10012, 1, 0};
    memcpy(bytes.data(), "PANELFB1", 8);
    memcpy(bytes.data() + 8, header, sizeof(header));
    for (uint32_t y = 0; y < h; y++) {
        for (uint32_t x = 0; x < w; x++) {
            uint8_t *p = bytes.data() + 64 + (size_t(y) * w + x) * 4;
            bool left = stripes ? x % 2 == 0 : x < w / 2;
            p[0] = left ? 0 : 255, p[1] = 0, p[2] = left ? 255 : 0, p[3] = 255;
        }
    }
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// Moves the display file's frame counter on, as a running panel does.
class TickingPanel {
  public:
    explicit TickingPanel(const std::string &path)
        : thread_([this, path] {
              int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
              for (uint64_t counter = 2; fd >= 0 && !stop_; ++counter) {
                  ssize_t n = pwrite(fd, &counter, sizeof(counter), 24);
                  (void)n;
                  std::this_thread::sleep_for(std::chrono::milliseconds(30));
              }
              if (fd >= 0)
                  close(fd);
          })
    {}
    ~TickingPanel()
    {
        stop_ = true;
        thread_.join();
    }

  private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

struct Rgb {
    int r, g, b;
};

class ViewerWindow : public ::testing::Test {
  protected:
    void SetUp() override
    {
        for (int line : {117, 121, 145}) {
            std::string dir = sandbox_.root() + "/sys/class/gpio/gpio" + std::to_string(line);
            ASSERT_EQ(system(("mkdir -p " + dir + " && printf '0\\n' >" + dir + "/value").c_str()),
                      0);
        }
        ASSERT_NO_FATAL_FAILURE(write_display_file(display_file_));
        tp_init(0);
        start_x_server();
    }

    void TearDown() override
    {
        viewer_.reset();
        ticking_.reset();
        x_server_.reset();
        system(
            ("rm -rf " + sandbox_.root() + "/sys " + sandbox_.root() + "/child* " + display_file_)
                .c_str());
    }

    // The viewer, with the panel's frame counter moving unless `live` is false.
    void start_viewer(bool live = true)
    {
        if (live)
            ticking_ = std::make_unique<TickingPanel>(display_file_);
        viewer_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{test_bin_dir() + "/panel-viewer", "--display", display_file_,
                                     "--sysroot", sandbox_.root()},
            // SDL's own libraries keep allocations until exit; the viewer's leaks are
            // not what this test looks at.
            std::vector<std::string>{"DISPLAY=" + display_, "ASAN_OPTIONS=detect_leaks=0",
                                     "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"},
            sandbox_.root());
        std::string id;
        ASSERT_TRUE(test_wait::until(
            [&] {
                id = command_output(xdo("search --onlyvisible --name 'camera panel'"));
                return !id.empty() || !viewer_->running();
            },
            [&] { return "no viewer window; the viewer said:\n" + viewer_->errors(); },
            test_wait::kDeadline, std::chrono::milliseconds(50)));
        ASSERT_FALSE(id.empty()) << "the viewer ended: " << viewer_->errors() << "Xvfb on "
                                 << display_ << " said:\n"
                                 << x_server_->errors();
        window_ = std::stoul(id);
    }

    // The viewer sizes and centres its window anew once it has read the display
    // file: waits for the panel's size and a position that holds still.
    void wait_for_settled_window()
    {
        std::string last;
        ASSERT_TRUE(test_wait::until(
            [&] {
                std::string g = geometry();
                bool settled = g == last && g.find(kSettledSize) != std::string::npos;
                last = g;
                return settled;
            },
            [&] { return "window never settled: " + last; }, test_wait::kDeadline,
            std::chrono::milliseconds(50)));
    }

    std::string geometry() const
    {
        std::string g = command_output(xdo("getwindowgeometry --shell " + std::to_string(window_)));
        size_t at = g.find("X=");
        return at == std::string::npos ? std::string() : g.substr(at);
    }

    ::testing::AssertionResult viewer_said(const std::string &what)
    {
        return test_wait::until([&] { return viewer_->errors().find(what) != std::string::npos; },
                                [&] { return "the viewer said:\n" + viewer_->errors(); });
    }

    // Xvfb picks a free display number and tells it through a pipe. It listens on the
    // abstract socket alone: another X server looking for a free number (a test run
    // beside this one) unlinks the socket file of each number it tries, and a client
    // that found no file could not connect. It never resets: by default an X server
    // starts afresh when its last client leaves, and drops whoever connects meanwhile;
    // the test's own short xdotool calls leave it without clients while the viewer
    // is still starting.
    void start_x_server()
    {
        int fds[2];
        ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
        x_server_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                     "800x600x24", "-nolisten", "tcp", "-nolisten", "unix",
                                     "-noreset"},
            std::vector<std::string>{}, sandbox_.root(), fds[1]);
        close(fds[1]);
        // The number and its line end come in two writes; closing the pipe before
        // the second one would make the server give up.
        // A server that hangs before telling must not hang the test.
        std::string number;
        bool told = false;
        ::testing::AssertionResult answered = test_wait::until(
            [&] {
                pollfd ready = {fds[0], POLLIN, 0};
                char c;
                while (poll(&ready, 1, 0) == 1) {
                    if (read(fds[0], &c, 1) != 1)
                        return true; // the server ended
                    if (c == '\n')
                        return told = true;
                    number += c;
                }
                return false;
            },
            [&] { return "Xvfb told no display number; it said:\n" + x_server_->errors(); },
            test_wait::kDeadline, std::chrono::milliseconds(20));
        close(fds[0]);
        ASSERT_TRUE(answered);
        ASSERT_TRUE(told && !number.empty()) << "Xvfb did not start; it said:\n"
                                             << x_server_->errors();
        display_ = ":" + number;
    }

    std::string xdo(const std::string &args) const
    {
        return "DISPLAY=" + display_ + " xdotool " + args + " 2>/dev/null";
    }

    void mouse(const std::string &args) { ASSERT_EQ(system(xdo(args).c_str()), 0); }

    // The window's pixels of the w x h rectangle at (x, y) in it, row by row. Taken from
    // the window itself, not from the screen at a position read earlier: the viewer
    // sizes and centres its window in two steps, and a busy machine can show the new
    // size at the old place.
    std::vector<Rgb> pixels(int x, int y, int w, int h) const
    {
        std::string geometry = std::to_string(w) + "x" + std::to_string(h) + "+" +
                               std::to_string(x) + "+" + std::to_string(y);
        std::string out =
            command_output("DISPLAY=" + display_ + " import -window " + std::to_string(window_) +
                           " -crop " + geometry + " -depth 8 rgb:- 2>/dev/null");
        std::vector<Rgb> px;
        if (out.size() != size_t(w) * h * 3)
            return px;
        for (size_t i = 0; i < out.size(); i += 3)
            px.push_back(Rgb{uint8_t(out[i]), uint8_t(out[i + 1]), uint8_t(out[i + 2])});
        return px;
    }

    Rgb pixel(int x, int y) const
    {
        std::vector<Rgb> px = pixels(x, y, 1, 1);
        return px.empty() ? Rgb{-1, -1, -1} : px[0];
    }

    lv_indev_state_t poll_reader(lv_point_t *point)
    {
        lv_indev_drv_t drv;
        lv_indev_drv_init(&drv);
        drv.type = LV_INDEV_TYPE_POINTER;
        lv_indev_data_t data{};
        capture_output([&] { tp_read(&drv, &data); }); // the reader's key lines
        *point = data.point;
        return data.state;
    }

    TouchSandbox sandbox_;
    std::string display_file_ = sandbox_.root() + "/panel.fb";
    std::string display_;
    std::unique_ptr<ChildProcess> x_server_;
    std::unique_ptr<TickingPanel> ticking_;
    std::unique_ptr<ChildProcess> viewer_;
    unsigned long window_ = 0;
};

TEST_F(ViewerWindow, ShowsThePanelAtItsSizeWithTheGpioLampsBeside)
{
    ASSERT_NO_FATAL_FAILURE(start_viewer());
    ASSERT_NO_FATAL_FAILURE(wait_for_settled_window());
    // The panel fits the screen, so it is shown pixel for pixel.
    Rgb left{}, right{};
    EXPECT_TRUE(test_wait::until(
        [&] {
            left = pixel(10, 150), right = pixel(190, 150);
            return left.r == 255 && left.b == 0 && right.r == 0 && right.b == 255;
        },
        [&] {
            return "left " + std::to_string(left.r) + "," + std::to_string(left.b) + ", right " +
                   std::to_string(right.r) + "," + std::to_string(right.b);
        }));
    SDL_Rect column{static_cast<int>(kPanelW), 0, kGpioPanelWidth, 0};
    SDL_Rect lamp = gpio_panel_lamp_rect(column, 0); // GPIO 117
    int cx = lamp.x + lamp.w / 2, cy = lamp.y + lamp.h / 2;
    Rgb c{};
    EXPECT_TRUE(test_wait::until([&] { return (c = pixel(cx, cy)).g < 100; },
                                 [&] { return "lamp lit at level 0: g " + std::to_string(c.g); }));

    FILE *f = fopen((sandbox_.root() + "/sys/class/gpio/gpio117/value").c_str(), "r+");
    ASSERT_NE(f, nullptr);
    fputc('1', f);
    fclose(f);
    EXPECT_TRUE(test_wait::until(
        [&] {
            c = pixel(cx, cy);
            return c.g > 200 && c.r < 100;
        },
        [&] { return "lamp dark at level 1: g " + std::to_string(c.g); }));
}

TEST_F(ViewerWindow, LampLabelsAreSmoothTextBesideEachLamp)
{
    ASSERT_NO_FATAL_FAILURE(start_viewer());
    ASSERT_NO_FATAL_FAILURE(wait_for_settled_window());
    SDL_Rect column{static_cast<int>(kPanelW), 0, kGpioPanelWidth, 0};
    for (size_t i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        SDL_Rect lamp = gpio_panel_lamp_rect(column, i);
        // Right of the lamp, to the column's edge: the name and the line number.
        int x = lamp.x + lamp.w + 4, w = column.x + column.w - x;
        int ink = 0, edges = 0;
        EXPECT_TRUE(test_wait::until(
            [&] {
                ink = edges = 0;
                for (const Rgb &p : pixels(x, lamp.y - 8, w, lamp.h + 16)) {
                    ink += p.r > 200;
                    edges += p.r > 40 && p.r < 200; // anti-aliased glyph edges
                }
                return ink > 20 && edges > 20;
            },
            [&] {
                return std::to_string(ink) + " ink pixels, " + std::to_string(edges) +
                       " edge pixels";
            }));
    }
}

TEST_F(ViewerWindow, MouseClickAndDragReachTheTouchReader)
{
    ASSERT_NO_FATAL_FAILURE(start_viewer());
    ASSERT_NO_FATAL_FAILURE(wait_for_settled_window());
    ASSERT_TRUE(viewer_said("showing the panel at " + display_file_));
    lv_point_t at{};
    auto state_seen = [&] {
        return "reader at " + std::to_string(at.x) + "," + std::to_string(at.y);
    };
    mouse("mousemove --sync --window " + std::to_string(window_) + " 60 70 mousedown 1");
    EXPECT_TRUE(test_wait::until([&] { return poll_reader(&at) == LV_INDEV_STATE_PRESSED; },
                                 [&] { return "no press; " + state_seen(); }));
    EXPECT_EQ(at.x, 60);
    EXPECT_EQ(at.y, 70);

    mouse("mousemove --sync --window " + std::to_string(window_) + " 150 250");
    EXPECT_TRUE(
        test_wait::until([&] { return poll_reader(&at) == LV_INDEV_STATE_PRESSED && at.x == 150; },
                         [&] { return "no drag; " + state_seen(); }));
    EXPECT_EQ(at.y, 250);

    mouse("mouseup 1");
    EXPECT_TRUE(test_wait::until([&] { return poll_reader(&at) == LV_INDEV_STATE_RELEASED; },
                                 [&] { return "no release; " + state_seen(); }));
    EXPECT_EQ(at.x, 150);
    EXPECT_TRUE(viewer_->running());
}

TEST_F(ViewerWindow, PanelTallerThanTheScreenIsScaledDownSmoothly)
{
    // 400 x 1200 on an 800 x 600 screen: scaled to well under half.
    ASSERT_NO_FATAL_FAILURE(write_display_file(display_file_, 400, 1200, true));
    ASSERT_NO_FATAL_FAILURE(start_viewer());
    std::string where;
    int w = 0, h = 0;
    ASSERT_TRUE(test_wait::until(
        [&] {
            where = geometry();
            return sscanf(where.c_str(), "X=%*d\nY=%*d\nWIDTH=%d\nHEIGHT=%d", &w, &h) == 2 &&
                   h < 600 && w - kGpioPanelWidth < 200;
        },
        [&] { return "window " + where; }));
    // Filtering mixes the red and blue columns; nearest neighbour would pick one or
    // the other for every pixel.
    int panel_w = w - kGpioPanelWidth, mixed = 0;
    EXPECT_TRUE(test_wait::until(
        [&] {
            mixed = 0;
            for (const Rgb &p : pixels(0, h / 2, panel_w, 1))
                mixed += p.r > 40 && p.r < 215 && p.b > 40 && p.b < 215;
            return mixed > panel_w / 2;
        },
        [&] { return std::to_string(mixed) + " mixed pixels across " + std::to_string(panel_w); }));
}

TEST_F(ViewerWindow, MissingDisplayFileIsWaitedForInTheWindowAndSaidOnce)
{
    ASSERT_EQ(unlink(display_file_.c_str()), 0);
    ASSERT_NO_FATAL_FAILURE(start_viewer(false));
    const std::string waiting = "waiting for the panel at " + display_file_;
    ASSERT_TRUE(viewer_said(waiting));
    // The text across the middle of the still empty panel area.
    std::string where = geometry();
    int w = 0, h = 0;
    ASSERT_EQ(sscanf(where.c_str(), "X=%*d\nY=%*d\nWIDTH=%d\nHEIGHT=%d", &w, &h), 2);
    int text = 0;
    EXPECT_TRUE(test_wait::until(
        [&] {
            text = 0;
            for (const Rgb &p : pixels(0, h / 2 - 30, w - kGpioPanelWidth, 60))
                text += p.r > 200 && p.g > 200 && p.b > 200;
            return text > 30;
        },
        [&] { return std::to_string(text) + " light pixels in the middle"; }));

    ASSERT_NO_FATAL_FAILURE(write_display_file(display_file_));
    ticking_ = std::make_unique<TickingPanel>(display_file_);
    ASSERT_TRUE(viewer_said("showing the panel at " + display_file_));
    EXPECT_EQ(count_of(viewer_->errors(), waiting), 1u) << viewer_->errors();
}

TEST_F(ViewerWindow, StoppedPanelIsSaidOverItsLastFrameAndGetsNoClicks)
{
    ASSERT_NO_FATAL_FAILURE(start_viewer(false)); // the counter never moves
    ASSERT_NO_FATAL_FAILURE(wait_for_settled_window());
    ASSERT_TRUE(viewer_said("panel stopped"));
    Rgb banner{}, below{};
    EXPECT_TRUE(test_wait::until(
        [&] {
            banner = pixel(2, 3), below = pixel(10, 150);
            return banner.r < 150 && below.r == 255;
        },
        [&] {
            return "red " + std::to_string(banner.r) + " in the banner, " +
                   std::to_string(below.r) + " below it";
        }));
    EXPECT_EQ(count_of(viewer_->errors(), "panel stopped"), 1u) << viewer_->errors();

    mouse("mousemove --sync --window " + std::to_string(window_) + " 60 150 click 1");
    // Nothing may arrive; give the viewer the time a click takes on a quiet machine.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int fifo = open((sandbox_.root() + "/dev/input/event0").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fifo, 0);
    int queued = -1;
    EXPECT_EQ(ioctl(fifo, FIONREAD, &queued), 0);
    EXPECT_EQ(queued, 0);
    close(fifo);
}

// Without a window to show the panel in, the viewer ends at once and says why.
struct NoWindowCase {
    const char *name;
    std::vector<std::string> env;
    const char *says;
};

class ViewerWithoutWindow : public ::testing::TestWithParam<NoWindowCase> {};

TEST_P(ViewerWithoutWindow, EndsWithStatusOneSayingWhy)
{
    TouchSandbox sandbox;
    std::vector<std::string> env = GetParam().env;
    env.insert(env.end(), {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "ASAN_OPTIONS=detect_leaks=0"});
    ChildProcess viewer({test_bin_dir() + "/panel-viewer", "--display", sandbox.root() + "/fb",
                         "--sysroot", sandbox.root()},
                        env, sandbox.root());
    int status = -1;
    ASSERT_TRUE(viewer.wait_exit(&status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
    EXPECT_NE(viewer.errors().find(GetParam().says), std::string::npos) << viewer.errors();
    system(("rm -f " + sandbox.root() + "/child*").c_str());
}

INSTANTIATE_TEST_SUITE_P(Displays, ViewerWithoutWindow,
                         ::testing::Values(NoWindowCase{"Unset", {"DISPLAY"}, "DISPLAY is not set"},
                                           NoWindowCase{
                                               "NoServer",
                                               {"DISPLAY=:59321"},
                                               "cannot open a window on display \":59321\""}),
                         [](const auto &param_info) { return std::string(param_info.param.name); });

TEST(ViewerCommandLine, HelpPrintsTheUsageAndExitsZeroAndAWrongOptionTwo)
{
    TouchSandbox sandbox;
    struct Case {
        const char *option;
        int status;
    };
    for (const Case &c : {Case{"--help", 0}, Case{"--frobnicate", 2}}) {
        SCOPED_TRACE(c.option);
        ChildProcess viewer({test_bin_dir() + "/panel-viewer", c.option},
                            {"ASAN_OPTIONS=detect_leaks=0"}, sandbox.root());
        int status = -1;
        ASSERT_TRUE(viewer.wait_exit(&status));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << "status " << status;
        std::string usage = c.status == 0 ? viewer.output() : viewer.errors();
        EXPECT_NE(usage.find("usage: panel-viewer"), std::string::npos) << usage;
    }
    system(("rm -f " + sandbox.root() + "/child*").c_str());
}

} // namespace
