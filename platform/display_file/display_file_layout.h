#pragma once
// The display file: the picture on the simulated screen, shared with tests and tools
// through a memory-mapped file that the stand-in showing it updates in place.
//
// Layout, little-endian: bytes 0-7 "PANELFB1"; uint32 width, height, stride (bytes),
// pixel format (0x10012, BGRA8888); uint64 count of frames shown, written after the
// pixels of that frame; uint64 number of the frame being written, written before its
// first pixel (no greater than the count while no frame is being written); zero up to
// byte 64; then height rows of stride bytes, B, G, R, A per pixel.

#include <cstddef>
#include <cstdint>

constexpr char kDisplayFileMagic[8] = {'P', 'A', 'N', 'E', 'L', 'F', 'B', '1'};
constexpr size_t kDisplayFileWidthAt = 8;
constexpr size_t kDisplayFileHeightAt = 12;
constexpr size_t kDisplayFileStrideAt = 16;
constexpr size_t kDisplayFileFormatAt = 20;
constexpr size_t kDisplayFileCounterAt = 24;
constexpr size_t kDisplayFileWritingAt = 32;
constexpr size_t kDisplayFileHeader = 64;
constexpr uint32_t kDisplayFileFormatBgra8888 = 0x10012;
constexpr uint32_t kDisplayFileBytesPerPixel = 4;
