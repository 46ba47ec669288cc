#pragma once
// The display file: the picture on the simulated screen, shared with tests and tools
// through a memory-mapped file, updated in place.
//
// Layout, little-endian: bytes 0-7 "PANELFB1"; uint32 width, height, stride (bytes),
// pixel format (0x10012, BGRA8888); uint64 count of frames shown, written after the
// pixels of that frame; zero up to byte 64; then height rows of stride bytes.

#include <cstddef>
#include <cstdint>
#include <memory>

constexpr size_t kDisplayFileHeader = 64;
constexpr size_t kDisplayFileCounterAt = 24;
constexpr uint32_t kDisplayFileFormatBgra8888 = 0x10012;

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
    // the caller keeps it within the screen.
    void put(const uint8_t *src, uint32_t src_stride, uint32_t x, uint32_t y, uint32_t width,
             uint32_t height);
    // Publishes the frame count, after the pixels that it counts.
    void set_counter(uint64_t count);

  private:
    DisplayFileWriter() = default;

    int fd_ = -1;
    uint8_t *map_ = nullptr;
    size_t size_ = 0;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
};
