// Display file to PNG.

#include "snapshot.h"

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

constexpr size_t kHeader = 64;
constexpr uint32_t kBgra8888 = 0x10012;
constexpr uint32_t kMaxSide = 16384;

struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb; // rows back to back
};

uint32_t u32_at(const std::vector<uint8_t> &bytes, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof(value));
    return value;
}

bool read_display(const char *path, Picture *picture, std::string *error)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    if (!in.good() && !in.eof()) {
        *error = std::string("cannot read ") + path;
        return false;
    }
    if (bytes.size() < kHeader || std::memcmp(bytes.data(), "PANELFB1", 8) != 0) {
        *error = std::string(path) + " is not a panel display file";
        return false;
    }
    const uint32_t w = u32_at(bytes, 8), h = u32_at(bytes, 12), stride = u32_at(bytes, 16);
    if (u32_at(bytes, 20) != kBgra8888 || w == 0 || h == 0 || w > kMaxSide || h > kMaxSide ||
        stride < w * 4 || bytes.size() < kHeader + static_cast<size_t>(stride) * h) {
        *error = std::string(path) + ": unsupported or cut-off picture";
        return false;
    }
    picture->width = w;
    picture->height = h;
    picture->rgb.resize(static_cast<size_t>(w) * h * 3);
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t *src = bytes.data() + kHeader + static_cast<size_t>(y) * stride;
        uint8_t *dst = picture->rgb.data() + static_cast<size_t>(y) * w * 3;
        for (uint32_t x = 0; x < w; ++x, src += 4, dst += 3) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
    }
    return true;
}

bool write_png(const char *path, const Picture &picture, std::string *error)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = picture.width;
    image.height = picture.height;
    image.format = PNG_FORMAT_RGB;
    if (png_image_write_to_file(&image, path, 0, picture.rgb.data(), 0, nullptr) == 0) {
        *error = std::string("cannot write ") + path + ": " + image.message;
        return false;
    }
    return true;
}

} // namespace

int panel_snapshot_write(const char *display_path, const char *png_path, std::string *error)
{
    Picture picture;
    if (!read_display(display_path, &picture, error) || !write_png(png_path, picture, error))
        return -1;
    return 0;
}
