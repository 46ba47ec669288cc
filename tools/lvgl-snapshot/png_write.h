// Writes BGRA pixels (LVGL's 32-bit colour) as an RGBA PNG file.
#ifndef LVGL_SNAPSHOT_PNG_WRITE_H
#define LVGL_SNAPSHOT_PNG_WRITE_H

#include <cstdint>
#include <string>

// Returns "" on success, else what went wrong.
std::string png_write_bgra(const char *path, const uint32_t *pixels, int width, int height);

#endif
