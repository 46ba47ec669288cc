#include "panel_process.h"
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
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(20);
constexpr auto kTouchTimeout = test_wait::kDeadline;

// Display file layout: magic, then width, height, stride, format (uint32 each), the
// frame counter (uint64), zero up to byte 64, then the rows.
constexpr size_t kHeaderSize = 64;
constexpr char kMagic[] = "PANELFB1";

struct DisplayHeader {
    char magic[8];
    uint32_t width, height, stride, format;
    uint64_t counter;
};

// The sensor pictures are small; the stand-in scales them to the capture size.
constexpr int kPictureWidth = 64;
constexpr int kPictureHeight = 36;

void rgb_to_yuv(const Rgb &c, uint8_t yuv[3])
{
    yuv[0] = static_cast<uint8_t>(((66 * c.r + 129 * c.g + 25 * c.b + 128) >> 8) + 16);
    yuv[1] = static_cast<uint8_t>(((-38 * c.r - 74 * c.g + 112 * c.b + 128) >> 8) + 128);
    yuv[2] = static_cast<uint8_t>(((112 * c.r - 94 * c.g - 18 * c.b + 128) >> 8) + 128);
}

const Rgb &quadrant(const QuadPicture &p, int x, int y, int w, int h)
{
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
            if ((x | y) % 2 == 0) {
                u_plane[(y / 2) * (w / 2) + x / 2] = yuv[1];
                v_plane[(y / 2) * (w / 2) + x / 2] = yuv[2];
            }
        }
    }
    std::ofstream out(path, std::ios::binary);
    out << "YUV4MPEG2 W" << w << " H" << h << " F30:1 Ip A1:1 C420\nFRAME\n";
    for (const auto *plane : {&y_plane, &u_plane, &v_plane})
        out.write(reinterpret_cast<const char *>(plane->data()),
                  static_cast<std::streamsize>(plane->size()));
}

std::string read_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

Rgb PanelFrame::rgb(int x, int y) const
{
    uint32_t p = at(x, y);
    return Rgb{static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
               static_cast<int>(p & 0xFF)};
}

bool colour_near(const Rgb &got, const Rgb &want, int tolerance)
{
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
    root_.make_fifo("/dev/input/event0");
    root_.make_gpio_lines({117, 121, 145});
    display_file_ = root_.dir() + "/panel.fb";
    // Opened read-write so that neither side ever blocks on the FIFO.
    touch_fd_ = open(root_.path("/dev/input/event0").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

PanelProcess::~PanelProcess()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (touch_fd_ >= 0)
        close(touch_fd_);
}

void PanelProcess::set_sensor_picture(int sensor, const QuadPicture &picture)
{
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
    for (char **e = environ; *e != nullptr; ++e) {
        bool replaced = false;
        for (const std::string &o : own)
            replaced |= std::strncmp(*e, o.c_str(), o.find('=') + 1) == 0;
        if (!replaced)
            env.emplace_back(*e);
    }
    std::vector<char *> envp;
    for (std::string &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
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
        _exit(127);
    }
    close(out);
    close(err);
}

void PanelProcess::interrupt() const
{
    if (pid_ > 0)
        kill(pid_, SIGINT);
}

bool PanelProcess::wait_exit(std::chrono::milliseconds timeout, int *status)
{
    const auto deadline = Clock::now() + timeout;
    while (pid_ > 0) {
        pid_t done = waitpid(pid_, status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            return true;
        }
        if (done < 0 && errno != EINTR)
            return false;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kPollInterval);
    }
    return false;
}

void PanelProcess::write_touch(const std::vector<std::array<int, 3>> &records) const
{
    std::vector<input_event> events;
    for (const auto &r : records) {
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
    return {{EV_ABS, ABS_MT_TRACKING_ID, 0},
            {EV_ABS, ABS_MT_POSITION_X, x},
            {EV_ABS, ABS_MT_POSITION_Y, y},
            {EV_KEY, BTN_TOUCH, 1},
            {EV_SYN, SYN_REPORT, 0}};
}

const std::vector<std::array<int, 3>> kTouchUpRecords = {
    {EV_ABS, ABS_MT_TRACKING_ID, -1}, {EV_KEY, BTN_TOUCH, 0}, {EV_SYN, SYN_REPORT, 0}};

} // namespace

bool PanelProcess::tap(int x, int y, const FrameCheck &pressed_seen,
                       const FrameCheck &released_seen)
{
    bool seen = press(x, y, pressed_seen);
    lift();
    const auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(kTouchTimeout);
    return seen && wait_frame(released_seen, timeout);
}

bool PanelProcess::press(int x, int y, const FrameCheck &pressed_seen)
{
    write_touch(touch_down_records(x, y));
    const auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(kTouchTimeout);
    return wait_frame(pressed_seen, timeout);
}

void PanelProcess::lift() const
{
    write_touch(kTouchUpRecords);
}

void PanelProcess::quick_tap(int x, int y) const
{
    std::vector<std::array<int, 3>> records = touch_down_records(x, y);
    records.insert(records.end(), kTouchUpRecords.begin(), kTouchUpRecords.end());
    write_touch(records);
}

PanelFrame PanelProcess::frame() const
{
    PanelFrame frame;
    int fd = open(display_file_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return frame;
    struct stat st {};
    if (fstat(fd, &st) != 0 || static_cast<size_t>(st.st_size) < kHeaderSize) {
        close(fd);
        return frame;
    }
    size_t size = static_cast<size_t>(st.st_size);
    void *map = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    if (map == MAP_FAILED)
        return frame;
    const auto *bytes = static_cast<const uint8_t *>(map);
    const auto *header = reinterpret_cast<const volatile DisplayHeader *>(bytes);
    uint32_t w = header->width, h = header->height, stride = header->stride;
    bool sane = std::memcmp(bytes, kMagic, 8) == 0 && w > 0 && h > 0 && stride >= w * 4 &&
                kHeaderSize + static_cast<size_t>(stride) * h <= size;
    // A frame whose counter moved while it was copied is copied again.
    for (int attempt = 0; sane && attempt < 5; ++attempt) {
        uint64_t before = header->counter;
        if (before == 0)
            break; // nothing shown yet
        frame.pixels.resize(static_cast<size_t>(w) * h);
        for (uint32_t y = 0; y < h; ++y)
            std::memcpy(&frame.pixels[static_cast<size_t>(y) * w], bytes + kHeaderSize + y * stride,
                        w * 4);
        if (header->counter == before) {
            frame.width = static_cast<int>(w);
            frame.height = static_cast<int>(h);
            frame.counter = before;
            break;
        }
    }
    munmap(map, size);
    return frame;
}

bool PanelProcess::wait_frame(const std::function<bool(const PanelFrame &)> &ok,
                              std::chrono::milliseconds timeout, PanelFrame *last) const
{
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        PanelFrame f = frame();
        bool good = f.valid() && ok(f);
        if (last != nullptr)
            *last = std::move(f);
        if (good)
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kPollInterval);
    }
}

bool PanelProcess::wait_file(const std::string &board_path, const std::string &text,
                             std::chrono::milliseconds timeout) const
{
    const auto deadline = Clock::now() + timeout;
    while (root_.read(board_path) != text) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kPollInterval);
    }
    return true;
}

std::string PanelProcess::output() const
{
    return read_text(root_.dir() + "/stdout");
}

std::string PanelProcess::errors() const
{
    return read_text(root_.dir() + "/stderr");
}
