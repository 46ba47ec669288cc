/*
 * Sends one touch contact as evdev records into a FIFO: press() and move() write at once,
 * release() only arms a deferred release, and pump() writes it once the reader has drained the
 * FIFO or the patience has run out. The descriptor is opened on the first send and kept; error()
 * holds the errno of the latest send.
 */
#include "touch_writer.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <vector>

TouchWriter::TouchWriter(std::string fifo_path, std::chrono::milliseconds release_patience)
    : path_(std::move(fifo_path)), release_patience_(release_patience)
{}

TouchWriter::~TouchWriter()
{
    if (fd_ >= 0)
        close(fd_);
}

// Read-write and non-blocking: opening never waits for a reader, and a full FIFO
// (a reader that has stopped) drops records instead of freezing the window.
void TouchWriter::send(const Event *events, size_t count)
{
    if (fd_ < 0)
        fd_ = open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    std::vector<input_event> records(count);
    for (size_t i = 0; i < count; i++) {
        // Each record is zeroed first, so its time fields are 0 and only type, code and value are
        // set.
        records[i] = input_event{};
        records[i].type = events[i].type;
        records[i].code = events[i].code;
        records[i].value = events[i].value;
    }
    // One write of whole records (well under PIPE_BUF) lands in the FIFO at once.
    ssize_t n = write(fd_, records.data(), records.size() * sizeof(input_event));
    // A successful write clears an earlier error.
    error_ = n < 0 ? errno : 0;
}

void TouchWriter::press(int x, int y)
{
    // A release still held back goes out first, so the reader sees the old contact end before the
    // new one with the same tracking id begins.
    if (release_waiting_)
        write_release();
    const Event events[] = {{EV_ABS, ABS_MT_TRACKING_ID, 0},
                            {EV_ABS, ABS_MT_POSITION_X, x},
                            {EV_ABS, ABS_MT_POSITION_Y, y},
                            {EV_KEY, BTN_TOUCH, 1},
                            {EV_SYN, SYN_REPORT, 0}};
    send(events, sizeof(events) / sizeof(events[0]));
}

void TouchWriter::move(int x, int y)
{
    const Event events[] = {
        {EV_ABS, ABS_MT_POSITION_X, x}, {EV_ABS, ABS_MT_POSITION_Y, y}, {EV_SYN, SYN_REPORT, 0}};
    send(events, sizeof(events) / sizeof(events[0]));
}

void TouchWriter::release()
{
    release_waiting_ = true;
    release_deadline_ = std::chrono::steady_clock::now() + release_patience_;
    // Calling pump() at once lets the release through immediately when the reader has already
    // taken the press.
    pump();
}

void TouchWriter::pump()
{
    if (release_waiting_ &&
        (reader_has_drained() || std::chrono::steady_clock::now() >= release_deadline_))
        write_release();
}

void TouchWriter::write_release()
{
    release_waiting_ = false;
    const Event events[] = {
        {EV_ABS, ABS_MT_TRACKING_ID, -1}, {EV_KEY, BTN_TOUCH, 0}, {EV_SYN, SYN_REPORT, 0}};
    send(events, sizeof(events) / sizeof(events[0]));
}

bool TouchWriter::reader_has_drained()
{
    int unread = 0;
    // FIONREAD gives the bytes not yet read; with no descriptor nothing can be waiting, and a
    // failing ioctl counts as not drained, leaving the deadline to decide.
    return fd_ < 0 || (ioctl(fd_, FIONREAD, &unread) == 0 && unread == 0);
}
