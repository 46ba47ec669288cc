/*
 * Helpers shared by the RGA tests. TestBuffer owns a memfd in a shared mapping, imports it into an
 * RGA handle on the first image() call and releases that handle on destruction. Nv12Picture and
 * BgraPicture size such buffers for their formats. kTurnCases maps each destination sample of a
 * turn to its source sample. yuv_to_bgra, bgra_distance and over_reference compute the values the
 * tests compare against.
 */
#include "rga_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

TestBuffer::TestBuffer(size_t size) : size_(size)
{
    fd_ = memfd_create("rga-test", MFD_CLOEXEC);
    // A test cannot go on without its buffer, so any failure aborts. ftruncate gives the memfd its
    // size before it is mapped.
    if (fd_ < 0 || ftruncate(fd_, static_cast<off_t>(size)) != 0)
        std::abort();
    // A shared mapping makes writes through bytes_ and the engine's access through the descriptor
    // meet in the same memory.
    void *addr = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (addr == MAP_FAILED)
        std::abort();
    bytes_ = static_cast<uint8_t *>(addr);
}

TestBuffer::~TestBuffer()
{
    if (handle_ != 0)
        releasebuffer_handle(handle_);
    munmap(bytes_, size_);
    close(fd_);
}

rga_buffer_t TestBuffer::image(int width, int height, int format)
{
    width_ = width, height_ = height, format_ = format;
    // Only the first call imports. Later calls reuse that handle and only change the wrapped
    // record.
    if (handle_ == 0) {
        im_handle_param_t param{static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                static_cast<uint32_t>(format)};
        handle_ = importbuffer_fd(fd_, &param);
        EXPECT_GT(handle_, 0);
    }
    // The strides equal the width and height, so rows and planes are packed.
    return wrapbuffer_handle_t(handle_, width, height, width, height, format);
}

void TestBuffer::import_again()
{
    ASSERT_NE(handle_, 0) << "import first";
    EXPECT_EQ(releasebuffer_handle(handle_), IM_STATUS_SUCCESS);
    // Zeroing handle_ makes image() import afresh with the sides and format recorded last.
    handle_ = 0;
    image(width_, height_, format_);
}

Nv12Picture::Nv12Picture(int w, int h)
    : width(w), height(h), buffer(static_cast<size_t>(w) * h * 3 / 2)
{}

void Nv12Picture::fill(uint8_t luma, uint8_t cb, uint8_t cr)
{
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x) {
            y(x, row) = luma;
            u(x, row) = cb;
            v(x, row) = cr;
        }
}

BgraPicture::BgraPicture(int w, int h) : width(w), height(h), buffer(static_cast<size_t>(w) * h * 4)
{}

void BgraPicture::fill(Bgra colour)
{
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x)
            at(x, row) = colour;
}

const TurnCase kTurnCases[3] = {
    {"clockwise quarter", IM_HAL_TRANSFORM_ROT_90, true,
     [](int x, int y, int, int sh, int *sx, int *sy) { *sx = y, *sy = sh - 1 - x; }},
    {"half turn", IM_HAL_TRANSFORM_ROT_180, false,
     [](int x, int y, int sw, int sh, int *sx, int *sy) { *sx = sw - 1 - x, *sy = sh - 1 - y; }},
    {"anticlockwise quarter", IM_HAL_TRANSFORM_ROT_270, true,
     [](int x, int y, int sw, int, int *sx, int *sy) { *sx = sw - 1 - y, *sy = x; }},
};

static uint8_t clamp_level(double value)
{
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 255.0)));
}

Bgra yuv_to_bgra(int luma, int cb, int cr)
{
    // These are the BT.601 limited-range coefficients. Luma 16 with cb = cr = 128 gives black, and
    // luma 235 gives 1.164 * 219 ≈ 254.9, which rounds to 255.
    double y = 1.164 * (luma - 16);
    return Bgra{clamp_level(y + 2.018 * (cb - 128)),
                clamp_level(y - 0.813 * (cr - 128) - 0.391 * (cb - 128)),
                clamp_level(y + 1.596 * (cr - 128)), 255};
}

int bgra_distance(Bgra a, Bgra b)
{
    // The distance is the largest difference of any one channel, not a sum.
    return std::max(
        {std::abs(a.b - b.b), std::abs(a.g - b.g), std::abs(a.r - b.r), std::abs(a.a - b.a)});
}

Bgra over_reference(Bgra fg, Bgra bg)
{
    double fa = fg.a / 255.0, ba = bg.a / 255.0;
    // This is the source-over rule on unpremultiplied colours. With fg alpha 128 over an opaque
    // bg, oa = 1 and the bg weighs 1 - 128/255.
    double oa = fa + ba * (1 - fa);
    // When both pixels are fully transparent, oa is 0 and there is nothing to divide by.
    if (oa == 0)
        return {0, 0, 0, 0};
    auto mix = [&](int f, int b) { return clamp_level((f * fa + b * ba * (1 - fa)) / oa); };
    return {mix(fg.b, bg.b), mix(fg.g, bg.g), mix(fg.r, bg.r), clamp_level(oa * 255)};
}
