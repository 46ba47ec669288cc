/*
 * Lays out a NamedSandboxRoot with a FIFO at the touch device path and writes Linux input_event
 * records into it for a reader that opens that path under PANEL_SYSROOT. open_writer must run
 * before write_bytes, write_events or queued_bytes has a descriptor to use; the destructor closes
 * it. touch_down_events and touch_up_events build the record sequence of one contact, each ending
 * in a SYN_REPORT.
 */
#include "touch_sandbox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char *kTouchDevice = "/dev/input/event0";

} // namespace

TouchSandbox::TouchSandbox(bool with_fifo)
{
    if (with_fifo)
        root_.make_fifo(kTouchDevice);
}

TouchSandbox::~TouchSandbox()
{
    if (writer_fd_ >= 0)
        close(writer_fd_);
}

void TouchSandbox::open_writer()
{
    // Read-write: the open never waits for a reader, and no data is lost if there is none.
    writer_fd_ = open(root_.path(kTouchDevice).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    // An ASSERT here returns only from this function; the test continues with writer_fd_ at -1.
    ASSERT_GE(writer_fd_, 0);
}

void TouchSandbox::write_bytes(const void *bytes, size_t size)
{
    ASSERT_GE(writer_fd_, 0);
    // A short write fails the test; with O_NONBLOCK a full pipe makes the write fail instead of
    // blocking.
    ASSERT_EQ(write(writer_fd_, bytes, size), static_cast<ssize_t>(size));
}

int TouchSandbox::queued_bytes() const
{
    int queued = 0;
    // FIONREAD reports bytes in the pipe not yet read; without a writer the result stays 0.
    if (writer_fd_ >= 0 && ioctl(writer_fd_, FIONREAD, &queued) != 0)
        ADD_FAILURE() << "FIONREAD on the touch FIFO failed";
    return queued;
}

void TouchSandbox::write_events(const std::vector<input_event> &events)
{
    // Example: touch_down_events gives 5 records, so one write of 5 * sizeof(input_event) bytes.
    write_bytes(events.data(), events.size() * sizeof(input_event));
}

input_event make_event(uint16_t type, uint16_t code, int32_t value)
{
    input_event ev{};
    ev.type = type;
    ev.code = code;
    ev.value = value;
    return ev;
}

std::vector<input_event> touch_down_events(int32_t x, int32_t y)
{
    // Tracking id 0 opens the contact; touch_up_events ends it with -1.
    return {make_event(EV_ABS, ABS_MT_TRACKING_ID, 0), make_event(EV_ABS, ABS_MT_POSITION_X, x),
            make_event(EV_ABS, ABS_MT_POSITION_Y, y), make_event(EV_KEY, BTN_TOUCH, 1),
            make_event(EV_SYN, SYN_REPORT, 0)};
}

std::vector<input_event> touch_up_events()
{
    return {make_event(EV_ABS, ABS_MT_TRACKING_ID, -1), make_event(EV_KEY, BTN_TOUCH, 0),
            make_event(EV_SYN, SYN_REPORT, 0)};
}
