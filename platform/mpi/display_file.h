#pragma once
// The display file: the picture on the panel, shared with tests and tools through a
// memory-mapped file, updated in place.
//
// Layout, little-endian: bytes 0-7 "PANELFB1"; uint32 width, height, stride (bytes),
// pixel format (0x10012, BGRA8888); uint64 count of frames shown, written after the
// pixels of that frame; zero up to byte 64; then height rows of stride bytes.

#include "mpi_types.h"

#include <memory>

constexpr size_t kDisplayFileHeader = 64;
constexpr size_t kDisplayFileCounterAt = 24;

class DisplayFile {
public:
    // Creates or resizes the file at `path` for a width x height picture, all zero
    // (transparent black), counter 0. Null (with a line on standard error) on failure.
    static std::unique_ptr<DisplayFile> open(const char *path, RK_U32 width, RK_U32 height);
    ~DisplayFile();
    DisplayFile(const DisplayFile &) = delete;
    DisplayFile &operator=(const DisplayFile &) = delete;

    // Copies a BGRA8888 picture (rows of `src_stride` bytes) to (x, y) of the panel;
    // the caller keeps it within the panel.
    void put(const RK_U8 *src, RK_U32 src_stride, RK_U32 x, RK_U32 y, RK_U32 width,
             RK_U32 height);
    // Publishes the frame count, after the pixels that it counts.
    void set_counter(RK_U64 count);

private:
    DisplayFile() = default;

    int fd_ = -1;
    RK_U8 *map_ = nullptr;
    size_t size_ = 0;
    RK_U32 width_ = 0;
    RK_U32 height_ = 0;
};
