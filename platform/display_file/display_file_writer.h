#pragma once
// Writes the display file (layout in display_file_layout.h) for the stand-in that
// shows a picture. One thread at a time.

#include "display_file_layout.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class DisplayFileWriter {
  public:
    // Creates or resizes the file at `path` for a width x height picture, all zero
    // (transparent black), counter 0. Null (with a line on standard error) on failure.
    static std::unique_ptr<DisplayFileWriter> open(const char *path, uint32_t width,
                                                   uint32_t height);
    ~DisplayFileWriter();
    DisplayFileWriter(const DisplayFileWriter &) = delete;
    DisplayFileWriter &operator=(const DisplayFileWriter &) = delete;

    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }

    // Copies a BGRA8888 picture (rows of `src_stride` bytes) to (x, y) of the screen;
    // the caller keeps it within the screen. The first put after a set_counter starts
    // a new frame: readers then know that the pixels are changing.
    void put(const uint8_t *src, uint32_t src_stride, uint32_t x, uint32_t y, uint32_t width,
             uint32_t height);
    // Publishes the frame count, after the pixels that it counts.
    void set_counter(uint64_t count);

  private:
    DisplayFileWriter() = default;
    void begin_frame();

    int fd_ = -1;
    uint8_t *map_ = nullptr;
    size_t size_ = 0;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    uint64_t counter_ = 0; // the count last published
    bool writing_ = false; // a frame has begun and is not published yet
};
