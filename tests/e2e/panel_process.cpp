/*
 * Runs camera_panel as a child process inside the sandbox root and observes it from outside.
 * set_sensor_picture and set_faults must come before start, because start copies the Y4M paths and
 * the fault list into the child's environment. Touches are written as Linux input_event records
 * into a FIFO standing in for /dev/input/event0. Results are read back by polling the display file
 * through DisplayFileReader, the GPIO value files in the root, and the stdout and stderr files the
 * child writes. Every wait polls every kPollInterval up to test_wait's shared deadline.
 */
#include "panel_process.h"
#include "display_file_reader.h"
#include "test_wait.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <linux/input.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

// The parent's environment, copied into the child's after the panel's own variables.
extern char **environ;

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(20);

// The sensor pictures are small; the stand-in scales them to the capture size.
constexpr int kPictureWidth = 64;
constexpr int kPictureHeight = 36;

void rgb_to_yuv(const Rgb &c, uint8_t yuv[3])
{
    // Limited-range BT.601 integer formula: white (255,255,255) gives Y ((220*255+128)>>8)+16 =
    // 235, with U and V both 128.
    yuv[0] = static_cast<uint8_t>(((66 * c.r + 129 * c.g + 25 * c.b + 128) >> 8) + 16);
    yuv[1] = static_cast<uint8_t>(((-38 * c.r - 74 * c.g + 112 * c.b + 128) >> 8) + 128);
    yuv[2] = static_cast<uint8_t>(((112 * c.r - 94 * c.g - 18 * c.b + 128) >> 8) + 128);
}

const Rgb &quadrant(const QuadPicture &p, int x, int y, int w, int h)
{
    // Halves split at w/2 and h/2: in the 64x36 picture, x 32 and above is right and y 18 and
    // above is bottom.
    bool right = x >= w / 2, bottom = y >= h / 2;
    return bottom ? (right ? p.bottom_right : p.bottom_left) : (right ? p.top_right : p.top_left);
}

// One-frame 4:2:0 Y4M of the picture.
void write_y4m(const std::string &path, const QuadPicture &picture)
{
    const int w = kPictureWidth, h = kPictureHeight;
    std::vector<uint8_t> y_plane(w * h), u_plane(w * h / 4), v_plane(w * h / 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t yuv[3];
            rgb_to_yuv(quadrant(picture, x, y, w, h), yuv);
            y_plane[y * w + x] = yuv[0];
            // Each 2x2 block keeps the chroma of its even-x, even-y pixel, so U and V are each
            // 32x18 = 576 bytes.
            if ((x | y) % 2 == 0) {
                u_plane[(y / 2) * (w / 2) + x / 2] = yuv[1];
                v_plane[(y / 2) * (w / 2) + x / 2] = yuv[2];
            }
        }
    }
    std::ofstream out(path, std::ios::binary);
    // The header gives 30 frames a second, progressive, square pixels and 4:2:0. A single FRAME
    // follows, with the Y, U and V planes in that order.
    out << "YUV4MPEG2 W" << w << " H" << h << " F30:1 Ip A1:1 C420\nFRAME\n";
    for (const auto *plane : {&y_plane, &u_plane, &v_plane})
        out.write(reinterpret_cast<const char *>(plane->data()),
                  static_cast<std::streamsize>(plane->size()));
}

std::string read_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // A file the child has not created yet reads as an empty string.
    text << in.rdbuf();
    return text.str();
}

} // namespace

Rgb PanelFrame::rgb(int x, int y) const
{
    // Red is bits 16 to 23, green 8 to 15 and blue 0 to 7; alpha is dropped.
    uint32_t p = at(x, y);
    return Rgb{static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
               static_cast<int>(p & 0xFF)};
}

bool colour_near(const Rgb &got, const Rgb &want, int tolerance)
{
    // Each channel is checked on its own, so one channel off by more than the tolerance fails even
    // when the others match exactly.
    return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
           std::abs(got.b - want.b) <= tolerance;
}

std::string describe(const Rgb &c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
           ")";
}

PanelProcess::PanelProcess()
{
    // Only these three lines get GPIO files, matching the lines the tests drive.
    root_.make_fifo("/dev/input/event0");
    root_.make_gpio_lines({117, 121, 145});
    display_file_ = root_.dir() + "/panel.fb";
    // Opened read-write so that neither side ever blocks on the FIFO.
    touch_fd_ = open(root_.path("/dev/input/event0").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

PanelProcess::~PanelProcess()
{
    // pid_ is positive only while the child has not been reaped; wait_exit sets it to -1 once it
    // has.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (touch_fd_ >= 0)
        close(touch_fd_);
}

void PanelProcess::set_sensor_picture(int sensor, const QuadPicture &picture)
{
    // sensor indexes the two-entry path array, so only 0 and 1 are valid.
    sensor_files_[sensor] = root_.dir() + "/sensor" + std::to_string(sensor) + ".y4m";
    write_y4m(sensor_files_[sensor], picture);
}

void PanelProcess::start()
{
    // The child's environment is built here: between fork and exec only
    // async-signal-safe calls may run.
    const std::string own[] = {
        "PANEL_SYSROOT=" + root_.dir(),
        "PANEL_DISPLAY_FILE=" + display_file_,
        "PANEL_FAULTS=" + faults_,
        "PANEL_SENSOR0_Y4M=" + sensor_files_[0],
        "PANEL_SENSOR1_Y4M=" + sensor_files_[1],
    };
    std::vector<std::string> env(std::begin(own), std::end(own));
    // An inherited variable is dropped when its name, compared up to and including '=', matches
    // one of the panel's own. An inherited PANEL_FAULTS therefore never overrides faults_.
    for (char **e = environ; *e != nullptr; ++e) {
        bool replaced = false;
        for (const std::string &o : own)
            replaced |= std::strncmp(*e, o.c_str(), o.find('=') + 1) == 0;
        if (!replaced)
            env.emplace_back(*e);
    }
    // envp points into env's strings, which stay alive through execve because both live in this
    // scope.
    std::vector<char *> envp;
    for (std::string &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // O_CLOEXEC keeps these descriptors out of the program itself; dup2 makes the copies on 1 and
    // 2 without that flag.
    int out =
        open((root_.dir() + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int err =
        open((root_.dir() + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    char *argv[] = {const_cast<char *>("camera_panel"), nullptr};

    pid_ = fork();
    if (pid_ == 0) {
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        execve(CAMERA_PANEL_PATH, argv, envp.data());
        // Reached only when execve fails; 127 ends the child without running the parent's exit
        // handlers.
        _exit(127);
    }
    // The parent's copies are closed so that only the child holds the output files open.
    close(out);
    close(err);
}

void PanelProcess::interrupt() const
{
    if (pid_ > 0)
        kill(pid_, SIGINT);
}

::testing::AssertionResult PanelProcess::wait_exit(int *status)
{
    return test_wait::until(
        [&] {
            if (pid_ <= 0)
                return true;
            pid_t done = waitpid(pid_, status, WNOHANG);
            // EINTR means try again on the next poll. Any other error ends the wait as though the
            // child had exited, leaving *status as waitpid left it.
            if (done == pid_ || (done < 0 && errno != EINTR))
                pid_ = -1;
            return pid_ <= 0;
        },
        [&] { return std::string("camera_panel still runs"); }, test_wait::kDeadline,
        kPollInterval);
}

void PanelProcess::write_touch(const std::vector<std::array<int, 3>> &records) const
{
    std::vector<input_event> events;
    for (const auto &r : records) {
        // Value-initialised, so the timestamp fields are zero.
        input_event ev{};
        ev.type = static_cast<uint16_t>(r[0]);
        ev.code = static_cast<uint16_t>(r[1]);
        ev.value = r[2];
        events.push_back(ev);
    }
    // One write keeps the records of a report together.
    ssize_t n = write(touch_fd_, events.data(), events.size() * sizeof(input_event));
    (void)n;
}

namespace {

std::vector<std::array<int, 3>> touch_down_records(int x, int y)
{
    // One contact report: tracking id, then position, then BTN_TOUCH, then SYN_REPORT to close it.
    return {{EV_ABS, ABS_MT_TRACKING_ID, 0},
            {EV_ABS, ABS_MT_POSITION_X, x},
            {EV_ABS, ABS_MT_POSITION_Y, y},
            {EV_KEY, BTN_TOUCH, 1},
            {EV_SYN, SYN_REPORT, 0}};
}

// Tracking id -1 ends the contact started with id 0.
const std::vector<std::array<int, 3>> kTouchUpRecords = {
    {EV_ABS, ABS_MT_TRACKING_ID, -1}, {EV_KEY, BTN_TOUCH, 0}, {EV_SYN, SYN_REPORT, 0}};

} // namespace

bool PanelProcess::tap(int x, int y, const FrameCheck &pressed_seen,
                       const FrameCheck &released_seen)
{
    // The lift happens even when the press never showed, so no finger stays down for the next test
    // step.
    bool seen = press(x, y, pressed_seen);
    lift();
    // When the press never showed, the release is not waited for.
    return seen && wait_frame(released_seen);
}

bool PanelProcess::press(int x, int y, const FrameCheck &pressed_seen)
{
    write_touch(touch_down_records(x, y));
    return static_cast<bool>(wait_frame(pressed_seen));
}

void PanelProcess::lift() const
{
    write_touch(kTouchUpRecords);
}

void PanelProcess::quick_tap(int x, int y) const
{
    std::vector<std::array<int, 3>> records = touch_down_records(x, y);
    // Both reports go out in one write, so the panel reads them in the same poll.
    records.insert(records.end(), kTouchUpRecords.begin(), kTouchUpRecords.end());
    write_touch(records);
}

PanelFrame PanelProcess::read_frame() const
{
    PanelFrame frame;
    // A fresh reader on each try, so the display file can appear after the first poll.
    DisplayFileReader reader(display_file_);
    DisplayFilePicture picture;
    // A counter still at 0: laid out, nothing shown yet.
    if (reader.copy(&picture) != DisplayFileRead::Ok || picture.counter == 0)
        return frame;
    frame.width = static_cast<int>(picture.width);
    frame.height = static_cast<int>(picture.height);
    frame.counter = picture.counter;
    frame.pixels = std::move(picture.pixels);
    return frame;
}

::testing::AssertionResult PanelProcess::frame(PanelFrame *frame) const
{
    return wait_frame([](const PanelFrame &) { return true; }, frame);
}

::testing::AssertionResult PanelProcess::wait_frame(const FrameCheck &ok, PanelFrame *last) const
{
    PanelFrame f;
    ::testing::AssertionResult seen = test_wait::until(
        [&] {
            // f outlives the loop so the failure message and *last can report the final frame
            // read.
            f = read_frame();
            return f.valid() && ok(f);
        },
        [&] {
            return f.valid()
                       ? "the last frame (number " + std::to_string(f.counter) + ") never showed it"
                       : std::string("no whole frame could be read from ") + display_file_;
        },
        test_wait::kDeadline, kPollInterval);
    if (last != nullptr)
        *last = std::move(f);
    return seen;
}

::testing::AssertionResult PanelProcess::wait_file(const std::string &board_path,
                                                   const std::string &text) const
{
    // The whole file content must equal text, so "1\n" does not match "1".
    return test_wait::until([&] { return root_.read(board_path) == text; },
                            [&] {
                                return board_path + " holds \"" + root_.read(board_path) +
                                       "\", not \"" + text + "\"";
                            },
                            test_wait::kDeadline, kPollInterval);
}

std::string PanelProcess::output() const
{
    return read_text(root_.dir() + "/stdout");
}

std::string PanelProcess::errors() const
{
    return read_text(root_.dir() + "/stderr");
}
