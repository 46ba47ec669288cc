// The source-over kernel with straight alpha. UI layers are mostly fully transparent
// or fully opaque, so groups of pixels are skipped or copied whole, and only
// the pixels in between are mixed.

#include "rga_image.h"

#include <cstring>

namespace rga
{

namespace
{

constexpr uint64_t kAlphaOfTwo = 0xFF000000FF000000ull; // alpha bytes of two pixels

// round(x / 255) for x up to 255 * 255.
inline uint32_t div255(uint32_t x)
{
    x += 128;
    return (x + (x >> 8)) >> 8;
}

inline void over_pixel(const uint8_t *fg, uint8_t *out)
{
    uint32_t fg_a = fg[3];
    if (fg_a == 0)
        return;
    if (fg_a == 255) {
        std::memcpy(out, fg, 4);
        return;
    }
    uint32_t out_a = out[3];
    if (out_a == 255) { // the common case: a UI edge over the camera picture
        for (int c = 0; c < 3; ++c)
            out[c] = static_cast<uint8_t>(div255(fg[c] * fg_a + out[c] * (255 - fg_a)));
        return;
    }
    // Weights scaled by 255; their sum is the resulting alpha times 255.
    uint32_t fg_w = fg_a * 255;
    uint32_t out_w = out_a * (255 - fg_a);
    uint32_t sum = fg_w + out_w;
    for (int c = 0; c < 3; ++c)
        out[c] = static_cast<uint8_t>((fg[c] * fg_w + out[c] * out_w + sum / 2) / sum);
    out[3] = static_cast<uint8_t>(div255(sum));
}

} // namespace

void blend_row_over(const uint8_t *fg, uint8_t *out, int n)
{
    constexpr int kGroup = 8; // pixels looked at together: two cache-line halves
    int i = 0;
    for (; i + kGroup <= n; i += kGroup) {
        const uint8_t *f = fg + static_cast<size_t>(i) * 4;
        uint8_t *o = out + static_cast<size_t>(i) * 4;
        uint64_t words[kGroup / 2];
        std::memcpy(words, f, sizeof(words));
        uint64_t any = 0, all = kAlphaOfTwo;
        for (uint64_t word : words) {
            any |= word;
            all &= word;
        }
        if ((any & kAlphaOfTwo) == 0)
            continue;
        if ((all & kAlphaOfTwo) == kAlphaOfTwo) {
            std::memcpy(o, f, sizeof(words));
            continue;
        }
        for (int k = 0; k < kGroup; ++k)
            over_pixel(f + k * 4, o + k * 4);
    }
    for (; i < n; ++i)
        over_pixel(fg + static_cast<size_t>(i) * 4, out + static_cast<size_t>(i) * 4);
}

} // namespace rga
