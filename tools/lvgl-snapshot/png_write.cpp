/*
 * Turns a buffer of 32-bit pixels into an 8-bit RGBA PNG file with libpng. Each pixel is split
 * into bytes into a separate RGBA buffer, a row pointer table points into that buffer, and libpng
 * writes the header, the rows and the end in that order. The file and the libpng structures are
 * released by their owners on every return path, and failures come back as a message string, empty
 * on success.
 */
#include "png_write.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct FileCloser {
    void operator()(FILE *f) const { std::fclose(f); }
};

// Owns libpng's write and info structures and frees both when it goes out of scope, including
// after a failed start.
struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriter() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

// Alpha is the top byte, then R, G, B going down: 0xFF112233 becomes the bytes 11, 22, 33, FF.
std::vector<uint8_t> bgra_to_rgba(const uint32_t *px, size_t count)
{
    std::vector<uint8_t> out(count * 4);
    for (size_t i = 0; i < count; i++) {
        uint32_t p = px[i];
        out[i * 4 + 0] = static_cast<uint8_t>(p >> 16);
        out[i * 4 + 1] = static_cast<uint8_t>(p >> 8);
        out[i * 4 + 2] = static_cast<uint8_t>(p);
        out[i * 4 + 3] = static_cast<uint8_t>(p >> 24);
    }
    return out;
}

} // namespace

std::string png_write_bgra(const char *path, const uint32_t *pixels, int width, int height)
{
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path, "wb"));
    if (!file)
        return std::string("cannot open ") + path + ": " + std::strerror(errno);
    PngWriter w;
    // No custom error or warning callbacks are given, so errors take libpng's default longjmp
    // path.
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (w.png)
        w.info = png_create_info_struct(w.png);
    if (!w.png || !w.info)
        return "libpng cannot start";
    std::vector<uint8_t> rgba = bgra_to_rgba(pixels, static_cast<size_t>(width) * static_cast<size_t>(height));
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    // Each row starts width times four bytes after the previous one: row 2 of a 480-wide image at
    // byte 3840.
    for (size_t y = 0; y < rows.size(); y++)
        rows[y] = rgba.data() + y * static_cast<size_t>(width) * 4;
    // libpng reports errors by longjmp: from here on only libpng calls, no
    // C++ object is created or changed.
    if (setjmp(png_jmpbuf(w.png)))
        return std::string("libpng failed writing ") + path;
    png_init_io(w.png, file.get());
    // Eight bits per channel, RGBA, not interlaced.
    png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(w.png, w.info);
    png_write_image(w.png, rows.data());
    png_write_end(w.png, nullptr);
    return "";
}
