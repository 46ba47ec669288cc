// The source-over kernel with straight alpha. UI layers are mostly fully transparent
// or fully opaque, so groups of 16 pixels (a cache line) are told apart first: skipped
// when clear, copied when solid; the pixels of the other groups are mixed with vector
// instructions where the picture beneath is opaque (the camera's), one by one elsewhere.

#include "rga_image.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(RGA_HAS_AVX2_COPIES)
#include <immintrin.h>
#endif

namespace rga {

namespace {

// round(x / 255) for x up to 255 * 255.
RGA_LOOP uint32_t div255(uint32_t x)
{
    x += 128;
    return (x + (x >> 8)) >> 8;
}

RGA_LOOP void over_pixel(const uint8_t *fg, uint8_t *out)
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

#if defined(__SSE2__)
constexpr int kGroup = 16; // pixels

enum class Group { Clear, Solid, Mixed };

// Four pixels over four opaque ones, in 16-bit lanes: the opaque case of over_pixel,
// exact to the bit, alpha kept at 255.
RGA_LOOP __m128i over_opaque_4(__m128i fg, __m128i out)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i half = _mm_set1_epi16(128);
    auto mix = [&](__m128i f, __m128i o) {
        __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(f, 0xFF), 0xFF);
        __m128i x =
            _mm_add_epi16(_mm_mullo_epi16(f, a), _mm_mullo_epi16(o, _mm_sub_epi16(full, a)));
        x = _mm_add_epi16(x, half);
        return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
    };
    __m128i lo = mix(_mm_unpacklo_epi8(fg, zero), _mm_unpacklo_epi8(out, zero));
    __m128i hi = mix(_mm_unpackhi_epi8(fg, zero), _mm_unpackhi_epi8(out, zero));
    return _mm_or_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(static_cast<int>(0xFF000000u)));
}

// A group that is neither clear nor solid: four pixels at a time over an opaque
// picture, else pixel by pixel.
RGA_LOOP void group_mix(const uint8_t *fg, uint8_t *out)
{
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (int k = 0; k < 4; ++k) {
        __m128i *dst = reinterpret_cast<__m128i *>(out) + k;
        const __m128i under = _mm_loadu_si128(dst);
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(under, alpha), alpha)) == 0xFFFF)
            _mm_storeu_si128(
                dst,
                over_opaque_4(_mm_loadu_si128(reinterpret_cast<const __m128i *>(fg) + k), under));
        else
            for (int p = 0; p < 4; ++p)
                over_pixel(fg + (k * 4 + p) * 4, out + (k * 4 + p) * 4);
    }
}

// Clear when no pixel of the group has any alpha, solid when every one is opaque.
RGA_LOOP Group group_of(const uint8_t *fg)
{
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i *v = reinterpret_cast<const __m128i *>(fg);
    const __m128i v0 = _mm_loadu_si128(v), v1 = _mm_loadu_si128(v + 1);
    const __m128i v2 = _mm_loadu_si128(v + 2), v3 = _mm_loadu_si128(v + 3);
    const __m128i any =
        _mm_and_si128(_mm_or_si128(_mm_or_si128(v0, v1), _mm_or_si128(v2, v3)), alpha);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF)
        return Group::Clear;
    const __m128i all = _mm_and_si128(_mm_and_si128(v0, v1), _mm_and_si128(v2, v3));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(all, alpha), alpha)) == 0xFFFF
               ? Group::Solid
               : Group::Mixed;
}

#if defined(RGA_HAS_AVX2_COPIES)
// The same test on two 32-byte halves, whose alpha bytes one instruction tests each
// way. Inlined only into the AVX2 copy of the row loop, so it cannot be always_inline
// like the helpers both copies share.
RGA_AVX2 inline Group group_of_avx2(const uint8_t *fg)
{
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i *v = reinterpret_cast<const __m256i *>(fg);
    const __m256i v0 = _mm256_loadu_si256(v), v1 = _mm256_loadu_si256(v + 1);
    if (_mm256_testz_si256(_mm256_or_si256(v0, v1), alpha))
        return Group::Clear;
    return _mm256_testc_si256(_mm256_and_si256(v0, v1), alpha) ? Group::Solid : Group::Mixed;
}
#endif

// Whole groups of a row; returns the pixels done.
template <Group (*Classify)(const uint8_t *)>
RGA_LOOP int row_groups_loop(const uint8_t *fg, uint8_t *out, int n)
{
    int i = 0;
    for (; i + kGroup <= n; i += kGroup) {
        const uint8_t *f = fg + static_cast<size_t>(i) * 4;
        uint8_t *o = out + static_cast<size_t>(i) * 4;
        switch (Classify(f)) {
        case Group::Clear:
            break;
        case Group::Solid:
            std::memcpy(o, f, kGroup * 4);
            break;
        case Group::Mixed:
            group_mix(f, o);
            break;
        }
    }
    return i;
}

int row_groups_plain(const uint8_t *fg, uint8_t *out, int n)
{
    return row_groups_loop<group_of>(fg, out, n);
}

#if defined(RGA_HAS_AVX2_COPIES)
RGA_AVX2 int row_groups_avx2(const uint8_t *fg, uint8_t *out, int n)
{
    return row_groups_loop<group_of_avx2>(fg, out, n);
}
#endif

using RowGroups = int (*)(const uint8_t *, uint8_t *, int);

RowGroups row_groups_pick()
{
#if defined(RGA_HAS_AVX2_COPIES)
    if (simd_avx2())
        return row_groups_avx2;
#endif
    return row_groups_plain;
}

int row_groups(const uint8_t *fg, uint8_t *out, int n)
{
    return row_groups_pick()(fg, out, n);
}
#else
int row_groups(const uint8_t *, uint8_t *, int)
{
    return 0;
}
#endif

} // namespace

void blend_row_over(const uint8_t *fg, uint8_t *out, int n)
{
    for (int i = row_groups(fg, out, n); i < n; ++i)
        over_pixel(fg + static_cast<size_t>(i) * 4, out + static_cast<size_t>(i) * 4);
}

} // namespace rga
