// Scaling by exactly two thirds (the camera's 1080 x 1920 turned picture onto a
// 720 x 1280 panel): three samples give two, weighted 3:1 and 1:3, which is the
// bilinear filter at that ratio. Written as plain loops that the compiler turns into
// vector code (this file is built with -O3, and the loops get an AVX2 copy picked at
// run time), about three times faster than the general filter.

#include "rga_scale_thirds.h"

namespace rga {

namespace {

// The loops, inlined into a plain and an AVX2 copy of each kernel below.
#define RGA_LOOP inline __attribute__((always_inline))

// out = (3 near + far) / 4, rounded.
RGA_LOOP void rows_mix_loop(const uint8_t *near, const uint8_t *far, uint8_t *out, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>((3 * near[i] + far[i] + 2) >> 2);
}

// Three one-byte samples give two.
RGA_LOOP void cols_thirds_1_loop(const uint8_t *in, uint8_t *out, int groups)
{
    for (int i = 0; i < groups; ++i) {
        const uint8_t *s = in + 3 * i;
        out[2 * i] = static_cast<uint8_t>((3 * s[0] + s[1] + 2) >> 2);
        out[2 * i + 1] = static_cast<uint8_t>((s[1] + 3 * s[2] + 2) >> 2);
    }
}

// Three two-byte samples (Cb Cr pairs) give two. Each pair is one 16-bit lane, so the
// loop has the shape of the one-byte loop above and vectorises as well; the two bytes
// of a lane are weighed apart.
typedef uint16_t __attribute__((may_alias)) pair_t;

RGA_LOOP uint16_t pair_mix(uint16_t near, uint16_t far)
{
    const uint16_t lo = static_cast<uint16_t>((3 * (near & 0xFF) + (far & 0xFF) + 2) >> 2);
    const uint16_t hi = static_cast<uint16_t>((3 * (near >> 8) + (far >> 8) + 2) >> 2);
    return static_cast<uint16_t>(lo | (hi << 8));
}

RGA_LOOP void cols_thirds_2_loop(const uint8_t *in, uint8_t *out, int groups)
{
    const pair_t *s = reinterpret_cast<const pair_t *>(in);
    pair_t *o = reinterpret_cast<pair_t *>(out);
    for (int i = 0; i < groups; ++i) {
        o[2 * i] = pair_mix(s[3 * i], s[3 * i + 1]);
        o[2 * i + 1] = pair_mix(s[3 * i + 2], s[3 * i + 1]);
    }
}

using RowsMix = void (*)(const uint8_t *, const uint8_t *, uint8_t *, int);
using ColsThirds = void (*)(const uint8_t *, uint8_t *, int);

struct Kernels {
    RowsMix rows_mix;
    ColsThirds cols[2]; // by sample bytes - 1
};

void rows_mix_plain(const uint8_t *near, const uint8_t *far, uint8_t *out, int n)
{
    rows_mix_loop(near, far, out, n);
}

void cols_thirds_1_plain(const uint8_t *in, uint8_t *out, int groups)
{
    cols_thirds_1_loop(in, out, groups);
}

void cols_thirds_2_plain(const uint8_t *in, uint8_t *out, int groups)
{
    cols_thirds_2_loop(in, out, groups);
}

#if defined(__x86_64__)
// Picked at run time by a plain test rather than through an ifunc, whose resolver
// would run before the sanitizers' run-times are up.
#define RGA_AVX2 __attribute__((target("avx2")))

RGA_AVX2 void rows_mix_avx2(const uint8_t *near, const uint8_t *far, uint8_t *out, int n)
{
    rows_mix_loop(near, far, out, n);
}

RGA_AVX2 void cols_thirds_1_avx2(const uint8_t *in, uint8_t *out, int groups)
{
    cols_thirds_1_loop(in, out, groups);
}

RGA_AVX2 void cols_thirds_2_avx2(const uint8_t *in, uint8_t *out, int groups)
{
    cols_thirds_2_loop(in, out, groups);
}

Kernels kernels_pick()
{
    if (__builtin_cpu_supports("avx2"))
        return Kernels{rows_mix_avx2, {cols_thirds_1_avx2, cols_thirds_2_avx2}};
    return Kernels{rows_mix_plain, {cols_thirds_1_plain, cols_thirds_2_plain}};
}
#else
Kernels kernels_pick()
{
    return Kernels{rows_mix_plain, {cols_thirds_1_plain, cols_thirds_2_plain}};
}
#endif

const Kernels &kernels()
{
    static const Kernels picked = kernels_pick();
    return picked;
}

} // namespace

bool plane_scale_thirds(const PlaneView &src, const PlaneView &dst, int sample_bytes,
                        uint8_t *row_tmp)
{
    if (dst.width * 3 != src.width * 2 || dst.height * 3 != src.height * 2 ||
        (sample_bytes != 1 && sample_bytes != 2))
        return false;
    const Kernels &k = kernels();
    const ColsThirds cols = k.cols[sample_bytes - 1];
    const int row_bytes = src.width * sample_bytes;
    const int groups = src.width / 3;
    for (int i = 0; i < src.height / 3; ++i) {
        const uint8_t *r0 = src.bytes + static_cast<ptrdiff_t>(3 * i) * src.stride;
        const uint8_t *r1 = r0 + src.stride;
        const uint8_t *r2 = r1 + src.stride;
        uint8_t *out = dst.bytes + static_cast<ptrdiff_t>(2 * i) * dst.stride;
        k.rows_mix(r0, r1, row_tmp, row_bytes);
        cols(row_tmp, out, groups);
        k.rows_mix(r2, r1, row_tmp, row_bytes);
        cols(row_tmp, out + dst.stride, groups);
    }
    return true;
}

} // namespace rga
