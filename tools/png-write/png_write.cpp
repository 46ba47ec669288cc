/*
 * Writes a BGRA pixel block to a PNG file with libpng's simplified writer. When alpha is dropped,
 * the rows are first repacked into a tight BGR copy. Failures come back as a message string, with
 * "" for success.
 */
#include "png_write.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// B, G, R of every pixel: libpng's simplified writer takes no pixel padding.
std::vector<uint8_t> bgra_to_bgr(const uint8_t *pixels, uint32_t width, uint32_t height,
                                 size_t stride)
{
    std::vector<uint8_t> out(static_cast<size_t>(width) * height * 3);
    uint8_t *dst = out.data();
    for (uint32_t y = 0; y < height; ++y) {
        // Each source row starts stride bytes after the previous one, and only the first 3 of
        // every 4 bytes are kept, so a 2-pixel row becomes 6 bytes.
        const uint8_t *src = pixels + y * stride;
        for (uint32_t x = 0; x < width; ++x, src += 4, dst += 3)
            std::memcpy(dst, src, 3);
    }
    return out;
}

} // namespace

std::string png_write_bgra(const char *path, const uint8_t *pixels, uint32_t width, uint32_t height,
                           size_t stride, PngAlpha alpha)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    std::vector<uint8_t> bgr;
    if (alpha == PngAlpha::Drop) {
        bgr = bgra_to_bgr(pixels, width, height, stride);
        // From here on the packed copy is what gets written, so the stride must match it: width
        // 640 gives 1920 bytes a row.
        pixels = bgr.data();
        stride = static_cast<size_t>(width) * 3;
    }
    image.format = alpha == PngAlpha::Keep ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    FILE *file = std::fopen(path, "wb");
    if (file == nullptr)
        return std::string("cannot open ") + path + ": " + std::strerror(errno);
    const int written =
        png_image_write_to_stdio(&image, file, 0, pixels, static_cast<png_int_32>(stride), nullptr);
    // The file is closed before either result is judged, so it is closed on every path after a
    // successful open.
    const bool closed = std::fclose(file) == 0;
    // A failed write reports libpng's own message, ahead of any close failure.
    if (written == 0)
        return std::string("cannot write ") + path + ": " + image.message;
    if (!closed)
        return std::string("cannot write ") + path + ": " + std::strerror(errno);
    return "";
}
