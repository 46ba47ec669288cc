#pragma once
// PNG files of BGRA8888 pictures (LVGL's 32-bit colour, the display file's pixels),
// for the host tools.

#include <cstddef>
#include <cstdint>
#include <string>

// Whether the PNG keeps the pictures' alpha bytes.
enum class PngAlpha { Drop, Keep };

// Writes `height` rows of `width` B, G, R, A pixels, `stride` bytes apart, as an 8-bit
// RGB (Drop) or RGBA (Keep) PNG at `path`. Returns "" on success, else what went wrong.
std::string png_write_bgra(const char *path, const uint8_t *pixels, uint32_t width, uint32_t height,
                           size_t stride, PngAlpha alpha);
