#pragma once
// camera_panel run as a separate process in a private sandbox root, driven only from
// outside: touch records into the FIFO, SIGINT, and what it leaves behind (the
// display file, the GPIO files, its output).

#include "sandbox_root.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Rgb {
    int r, g, b;
};

// One frame read whole from the display file.
struct PanelFrame {
    int width = 0;
    int height = 0;
    uint64_t counter = 0;         // frames shown so far
    std::vector<uint32_t> pixels; // B, G, R, A bytes as one little-endian word

    bool valid() const
    {
        return width > 0 && height > 0 &&
               pixels.size() == static_cast<size_t>(width) * static_cast<size_t>(height);
    }
    // Outside the frame (or in an invalid one): 0, transparent black, which no check
    // takes for a colour of the panel, so a wrong spot fails with what it saw.
    uint32_t at(int x, int y) const
    {
        if (!valid() || x < 0 || y < 0 || x >= width || y >= height)
            return 0;
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
    Rgb rgb(int x, int y) const;
};

// Sensor pictures the panel's cameras show: four flat quadrants each (camera
// top-left, top-right, bottom-left, bottom-right).
struct QuadPicture {
    Rgb top_left, top_right, bottom_left, bottom_right;
};

class PanelProcess {
  public:
    PanelProcess();
    ~PanelProcess(); // kills a process still running

    // Arms stand-in faults for the run (PANEL_FAULTS syntax: "op=code[:skip],...").
    void set_faults(const std::string &faults) { faults_ = faults; }
    void set_sensor_picture(int sensor, const QuadPicture &picture);

    void start();
    // SIGINT to the process.
    void interrupt() const;
    // Waits for the end, up to the tests' shared deadline; *status is the wait status.
    ::testing::AssertionResult wait_exit(int *status);

    // A finger on the panel: press at (x, y), held until `pressed_seen` says the
    // panel shows it, then released until `released_seen` says the panel shows that.
    // Waiting for both keeps the press and the release in separate input polls, and
    // the next tap after this one. False when either never showed.
    using FrameCheck = std::function<bool(const PanelFrame &)>;
    bool tap(int x, int y, const FrameCheck &pressed_seen, const FrameCheck &released_seen);
    // The finger down at (x, y), until `pressed_seen` says the panel shows it (false
    // when it never does); and up again, at once.
    bool press(int x, int y, const FrameCheck &pressed_seen);
    void lift() const;
    // A tap quicker than the panel's input polls: down and up in one write, so both
    // wait in the FIFO for the same poll.
    void quick_tap(int x, int y) const;

    // The latest whole frame, waited for while none can be read (the display file not
    // there yet, or a loaded machine's reader not getting a whole copy in time). On a
    // failure *frame is left invalid and the result says why.
    ::testing::AssertionResult frame(PanelFrame *frame) const;
    // Polls frames until `ok` holds for one, up to the tests' shared deadline; `ok` only
    // sees valid frames. The last frame read is left in *last.
    ::testing::AssertionResult wait_frame(const FrameCheck &ok, PanelFrame *last = nullptr) const;
    // Polls the file at the board path until it holds `text`.
    ::testing::AssertionResult wait_file(const std::string &board_path,
                                         const std::string &text) const;

    std::string output() const; // standard output so far
    std::string errors() const; // standard error so far
    const SandboxRoot &root() const { return root_; }

  private:
    // One try: the latest whole frame, or an invalid one.
    PanelFrame read_frame() const;
    void write_touch(const std::vector<std::array<int, 3>> &records) const;

    SandboxRoot root_;
    std::string faults_;
    std::string display_file_;
    std::string sensor_files_[2];
    int touch_fd_ = -1;
    int pid_ = -1;
};

// True when every channel lies within `tolerance` of the expected colour.
bool colour_near(const Rgb &got, const Rgb &want, int tolerance);
std::string describe(const Rgb &c);
