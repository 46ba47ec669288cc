#pragma once
// A private sandbox root with the touch FIFO at dev/input/event0, for tests that
// feed the touch reader with real event records.

#include "sandbox_root.h"

#include <linux/input.h>

#include <cstdint>
#include <string>
#include <vector>

class TouchSandbox {
  public:
    // Makes the sandbox (with the FIFO unless `with_fifo` is false), named by
    // PANEL_SYSROOT for the life of the object.
    explicit TouchSandbox(bool with_fifo = true);
    ~TouchSandbox();
    TouchSandbox(const TouchSandbox &) = delete;
    TouchSandbox &operator=(const TouchSandbox &) = delete;

    // Opens the FIFO's writing end; call once the reader has opened its end.
    void open_writer();
    // Writes whole records in one write, so a reader never sees part of the batch.
    void write_events(const std::vector<input_event> &events);
    // Writes raw bytes, for records split across writes.
    void write_bytes(const void *bytes, size_t size);
    // Bytes written and not yet read by the reader (0 before open_writer).
    int queued_bytes() const;

    const std::string &root() const { return root_.dir(); }

  private:
    NamedSandboxRoot root_;
    int writer_fd_ = -1;
};

input_event make_event(uint16_t type, uint16_t code, int32_t value);

// The records of a multi-touch contact going down at (x, y), and of it lifting.
std::vector<input_event> touch_down_events(int32_t x, int32_t y);
std::vector<input_event> touch_up_events();
