// panel-viewer as a user meets it, on a virtual X display: the display file in its
// window, mouse clicks reaching the touch reader through the FIFO, and the GPIO
// lamps following the sandbox's value files.

#include "gpio_panel.h"
#include "tp.h"
#include "tp_sandbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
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

// Starts a program; stops it with SIGTERM and reaps it on destruction.
class Child {
  public:
    Child(std::vector<std::string> argv, std::vector<std::string> env, int keep_fd = -1)
    {
        pid_ = fork();
        if (pid_ == 0) {
            for (const std::string &e : env)
                putenv(const_cast<char *>(e.c_str()));
            if (keep_fd >= 0)
                fcntl(keep_fd, F_SETFD, 0);
            std::vector<char *> args;
            for (std::string &a : argv)
                args.push_back(a.data());
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
    }
    ~Child()
    {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        int status;
        waitpid(pid_, &status, 0);
    }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;
    bool running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

  private:
    pid_t pid_ = -1;
};

// Polls `done` until it holds or ten seconds have passed (a loaded machine is slow,
// but a broken viewer must not hang the suite).
bool eventually(const std::function<bool()> &done)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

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

std::string bin_dir()
{
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return ".";
    std::string exe(path, static_cast<size_t>(n));
    return exe.substr(0, exe.rfind('/'));
}

// A display file whose left half is red and right half blue.
void write_display_file(const std::string &path)
{
    std::vector<uint8_t> bytes(64 + size_t(kPanelW) * 4 * kPanelH);
    const uint32_t header[] = {kPanelW, kPanelH, kPanelW * 4, 0x10012, 1, 0};
    memcpy(bytes.data(), "PANELFB1", 8);
    memcpy(bytes.data() + 8, header, sizeof(header));
    for (uint32_t y = 0; y < kPanelH; y++) {
        for (uint32_t x = 0; x < kPanelW; x++) {
            uint8_t *p = bytes.data() + 64 + (size_t(y) * kPanelW + x) * 4;
            bool left = x < kPanelW / 2;
            p[0] = left ? 0 : 255, p[1] = 0, p[2] = left ? 255 : 0, p[3] = 255;
        }
    }
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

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
        viewer_ = std::make_unique<Child>(
            std::vector<std::string>{bin_dir() + "/panel-viewer", "--display", display_file_,
                                     "--sysroot", sandbox_.root()},
            // SDL's own libraries keep allocations until exit; the viewer's leaks are
            // not what this test looks at.
            std::vector<std::string>{"DISPLAY=" + display_, "ASAN_OPTIONS=detect_leaks=0"});
        std::string id = command_output(xdo("search --sync --onlyvisible --name 'camera panel'"));
        ASSERT_FALSE(id.empty()) << "no viewer window";
        window_ = std::stoul(id);
        // The viewer sizes and centres its window anew once it has read the display
        // file: wait for the panel's size and a position that holds still.
        std::string last;
        ASSERT_TRUE(eventually([&] {
            std::string g = geometry();
            bool settled = g == last && g.find(kSettledSize) != std::string::npos;
            last = g;
            return settled;
        })) << "window never settled: "
            << last;
        ASSERT_EQ(sscanf(last.c_str(), "X=%d\nY=%d", &win_x_, &win_y_), 2);
    }

    std::string geometry() const
    {
        std::string g = command_output(xdo("getwindowgeometry --shell " + std::to_string(window_)));
        size_t at = g.find("X=");
        return at == std::string::npos ? std::string() : g.substr(at);
    }

    void TearDown() override
    {
        viewer_.reset();
        x_server_.reset();
        system(("rm -rf " + sandbox_.root() + "/sys " + display_file_).c_str());
    }

    // Xvfb picks a free display number and tells it through a pipe.
    void start_x_server()
    {
        int fds[2];
        ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
        x_server_ = std::make_unique<Child>(
            std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                     "800x600x24", "-nolisten", "tcp"},
            std::vector<std::string>{}, fds[1]);
        close(fds[1]);
        // The number and its line end come in two writes; closing the pipe before
        // the second one would make the server give up.
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start";
        display_ = ":" + number;
    }

    std::string xdo(const std::string &args) const
    {
        return "DISPLAY=" + display_ + " xdotool " + args + " 2>/dev/null";
    }

    void mouse(const std::string &args) { ASSERT_EQ(system(xdo(args).c_str()), 0); }

    // Screen pixel at window position (x, y).
    Rgb pixel(int x, int y) const
    {
        std::string geometry =
            "1x1+" + std::to_string(win_x_ + x) + "+" + std::to_string(win_y_ + y);
        std::string out = command_output("DISPLAY=" + display_ + " import -window root -crop " +
                                         geometry + " -depth 8 rgb:- 2>/dev/null");
        if (out.size() != 3)
            return Rgb{-1, -1, -1};
        return Rgb{uint8_t(out[0]), uint8_t(out[1]), uint8_t(out[2])};
    }

    lv_indev_state_t poll_reader(lv_point_t *point)
    {
        lv_indev_drv_t drv;
        lv_indev_drv_init(&drv);
        drv.type = LV_INDEV_TYPE_POINTER;
        lv_indev_data_t data{};
        testing::internal::CaptureStdout();
        tp_read(&drv, &data);
        testing::internal::GetCapturedStdout();
        *point = data.point;
        return data.state;
    }

    TouchSandbox sandbox_;
    std::string display_file_ = sandbox_.root() + "/panel.fb";
    std::string display_;
    std::unique_ptr<Child> x_server_;
    std::unique_ptr<Child> viewer_;
    unsigned long window_ = 0;
    int win_x_ = 0, win_y_ = 0;
};

TEST_F(ViewerWindow, ShowsThePanelAtItsSizeWithTheGpioLampsBeside)
{
    // The panel fits the screen, so it is shown pixel for pixel.
    EXPECT_TRUE(eventually([&] {
        Rgb left = pixel(10, 150), right = pixel(190, 150);
        return left.r == 255 && left.b == 0 && right.r == 0 && right.b == 255;
    }));
    SDL_Rect column{static_cast<int>(kPanelW), 0, kGpioPanelWidth, 0};
    SDL_Rect lamp = gpio_panel_lamp_rect(column, 0); // GPIO 117
    int cx = lamp.x + lamp.w / 2, cy = lamp.y + lamp.h / 2;
    EXPECT_TRUE(eventually([&] { return pixel(cx, cy).g < 100; })) << "lamp lit at level 0";

    FILE *f = fopen((sandbox_.root() + "/sys/class/gpio/gpio117/value").c_str(), "r+");
    ASSERT_NE(f, nullptr);
    fputc('1', f);
    fclose(f);
    EXPECT_TRUE(eventually([&] {
        Rgb c = pixel(cx, cy);
        return c.g > 200 && c.r < 100;
    })) << "lamp dark at level 1";
}

TEST_F(ViewerWindow, MouseClickAndDragReachTheTouchReader)
{
    lv_point_t at{};
    mouse("mousemove --sync --window " + std::to_string(window_) + " 60 70 mousedown 1");
    EXPECT_TRUE(eventually([&] { return poll_reader(&at) == LV_INDEV_STATE_PRESSED; }));
    EXPECT_EQ(at.x, 60);
    EXPECT_EQ(at.y, 70);

    mouse("mousemove --sync --window " + std::to_string(window_) + " 150 250");
    EXPECT_TRUE(
        eventually([&] { return poll_reader(&at) == LV_INDEV_STATE_PRESSED && at.x == 150; }));
    EXPECT_EQ(at.y, 250);

    mouse("mouseup 1");
    EXPECT_TRUE(eventually([&] { return poll_reader(&at) == LV_INDEV_STATE_RELEASED; }));
    EXPECT_EQ(at.x, 150);
    EXPECT_TRUE(viewer_->running());
}

} // namespace
