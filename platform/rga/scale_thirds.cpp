// Scaling by exactly two thirds (the camera's 1080 x 1920 turned picture onto a
// 720 x 1280 panel): three samples give two, weighted 3:1 and 1:3 across and down,
// which is the bilinear filter at that ratio. Each output sample is rounded once:
//
//   across:  c = 3 near + far              (per source row, exact)
//   down:    out = (3 c_near + c_far + 8) / 16
//
// so flat colours stay exactly flat. The AVX2 copy takes 24 source bytes of three rows
// at a time and gives 16 bytes of each of two output rows: a byte shuffle lines up the
// (near, far) pairs of each output sample, one multiply-add weighs them.

#include "rga_scale_thirds.h"

#include <algorithm>

#if defined(RGA_HAS_AVX2_COPIES)
#include <immintrin.h>
#endif

namespace rga {

namespace {

// Byte offsets, within a group of three samples, of output sample k's near and far
// source samples (channel `c` of samples of `sample_bytes`).
constexpr int near_offset(int k, int c, int sample_bytes)
{
    return (k == 0 ? 0 : 2 * sample_bytes) + c;
}

constexpr int far_offset(int c, int sample_bytes)
{
    return sample_bytes + c;
}

// The three source rows of two output rows, and the output rows.
struct RowTriple {
    const uint8_t *src[3];
    uint8_t *out[2];
};

// The first `out_bytes` bytes of both output rows, one at a time.
template <int SampleBytes> void triple_plain(const RowTriple &t, int out_bytes)
{
    constexpr int S = SampleBytes;
    for (int o = 0; o < out_bytes; ++o) {
        const int g = o / (2 * S), k = o / S % 2, c = o % S;
        const int base = 3 * S * g;
        int across[3];
        for (int r = 0; r < 3; ++r)
            across[r] =
                3 * t.src[r][base + near_offset(k, c, S)] + t.src[r][base + far_offset(c, S)];
        t.out[0][o] = static_cast<uint8_t>((3 * across[0] + across[1] + 8) >> 4);
        t.out[1][o] = static_cast<uint8_t>((across[1] + 3 * across[2] + 8) >> 4);
    }
}

using TripleThirds = void (*)(const RowTriple &, int out_bytes);

#if defined(RGA_HAS_AVX2_COPIES)
// A step reads 24 source bytes and gives 16 bytes of each output row. Each 128-bit lane
// works on 12 of the source bytes: the low lane loads bytes 0..15 and uses 0..11, the
// high lane loads bytes 8..23 and uses 12..23, so no load reaches past the step.
constexpr int kStepIn = 24, kLaneIn = 12, kHighLaneLoad = 8;

// Byte `byte` of lane `lane` of the shuffle that puts the (near, far) source bytes of
// each output sample side by side: 16-bit lane j of the result is output sample
// j / sample_bytes of the lane, channel j % sample_bytes.
constexpr int step_pair_index(int byte, int lane, int sample_bytes)
{
    const int j = byte / 2, is_far = byte % 2;
    const int q = j / sample_bytes, c = j % sample_bytes;
    const int at = lane * kLaneIn + 3 * sample_bytes * (q / 2) +
                   (is_far ? far_offset(c, sample_bytes) : near_offset(q % 2, c, sample_bytes));
    return at - lane * kHighLaneLoad;
}

template <int SampleBytes> struct StepShuffle {
    alignas(32) int8_t bytes[32];
    constexpr StepShuffle() : bytes{}
    {
        for (int i = 0; i < 32; ++i)
            bytes[i] = static_cast<int8_t>(step_pair_index(i % 16, i / 16, SampleBytes));
    }
};

template <int SampleBytes> constexpr StepShuffle<SampleBytes> kStepShuffle{};

template <int SampleBytes> RGA_AVX2 __m256i step_shuffle()
{
    return _mm256_load_si256(reinterpret_cast<const __m256i *>(kStepShuffle<SampleBytes>.bytes));
}

// 3 near + far of the 16 output samples of a step, in 16-bit lanes.
RGA_AVX2 inline __m256i step_across(const uint8_t *src, __m256i shuffle)
{
    const __m256i weights = _mm256_set1_epi16(0x0103); // near x 3, far x 1
    const __m256i bytes = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(src))),
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + kHighLaneLoad)), 1);
    return _mm256_maddubs_epi16(_mm256_shuffle_epi8(bytes, shuffle), weights);
}

template <int SampleBytes> RGA_AVX2 void triple_avx2(const RowTriple &t, int out_bytes)
{
    const int in_bytes = out_bytes / 2 * 3;
    if (in_bytes < kStepIn) {
        triple_plain<SampleBytes>(t, out_bytes);
        return;
    }
    const __m256i shuffle = step_shuffle<SampleBytes>();
    const __m256i round = _mm256_set1_epi16(8);
    // The last step is moved back to end at the row's end; it writes again what the
    // step before wrote, the same bytes.
    for (int i = 0; i < in_bytes; i += kStepIn) {
        const int at = std::min(i, in_bytes - kStepIn);
        const __m256i c0 = step_across(t.src[0] + at, shuffle);
        const __m256i c1 = _mm256_add_epi16(step_across(t.src[1] + at, shuffle), round);
        const __m256i c2 = step_across(t.src[2] + at, shuffle);
        const __m256i three_c0 = _mm256_add_epi16(c0, _mm256_add_epi16(c0, c0));
        const __m256i three_c2 = _mm256_add_epi16(c2, _mm256_add_epi16(c2, c2));
        const __m256i even = _mm256_srli_epi16(_mm256_add_epi16(three_c0, c1), 4);
        const __m256i odd = _mm256_srli_epi16(_mm256_add_epi16(three_c2, c1), 4);
        // Packing leaves lanes as (even 0-7, odd 0-7 | even 8-15, odd 8-15).
        const __m256i both = _mm256_permute4x64_epi64(_mm256_packus_epi16(even, odd), 0xD8);
        const int o = at / 3 * 2;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(t.out[0] + o), _mm256_castsi256_si128(both));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(t.out[1] + o),
                         _mm256_extracti128_si256(both, 1));
    }
}
#endif

TripleThirds kernel_pick(int sample_bytes)
{
#if defined(RGA_HAS_AVX2_COPIES)
    if (simd_avx2())
        return sample_bytes == 1 ? triple_avx2<1> : triple_avx2<2>;
#endif
    return sample_bytes == 1 ? triple_plain<1> : triple_plain<2>;
}

} // namespace

bool plane_scale_thirds(const PlaneView &src, const PlaneView &dst, int sample_bytes)
{
    if (dst.width * 3 != src.width * 2 || dst.height * 3 != src.height * 2 ||
        (sample_bytes != 1 && sample_bytes != 2))
        return false;
    const TripleThirds triple = kernel_pick(sample_bytes);
    const int out_bytes = dst.width * sample_bytes;
    for (int i = 0; i < src.height / 3; ++i) {
        const uint8_t *r0 = src.bytes + static_cast<ptrdiff_t>(3 * i) * src.stride;
        uint8_t *out = dst.bytes + static_cast<ptrdiff_t>(2 * i) * dst.stride;
        triple(RowTriple{{r0, r0 + src.stride, r0 + 2 * static_cast<ptrdiff_t>(src.stride)},
                         {out, out + dst.stride}},
               out_bytes);
    }
    return true;
}

} // namespace rga
