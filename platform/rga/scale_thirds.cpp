// Scaling by exactly two thirds (the camera's 1080 x 1920 turned picture onto a
// 720 x 1280 panel): three samples give two, weighted 3:1 and 1:3, which is the
// bilinear filter at that ratio. Written as plain loops that the compiler turns into
// vector code (this file is built with -O3; the loops get an AVX2 clone picked at
// run time), about three times faster than the general filter.

#include "rga_scale_thirds.h"

namespace rga
{

namespace
{

#if defined(__x86_64__) || defined(__i386__)
#define RGA_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define RGA_VECTOR_CLONES
#endif

// out = (3 near + far) / 4, rounded.
RGA_VECTOR_CLONES void rows_mix(const uint8_t *near, const uint8_t *far, uint8_t *out, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>((3 * near[i] + far[i] + 2) >> 2);
}

// Three one-byte samples give two.
RGA_VECTOR_CLONES void cols_thirds_1(const uint8_t *in, uint8_t *out, int groups)
{
    for (int i = 0; i < groups; ++i) {
        const uint8_t *s = in + 3 * i;
        out[2 * i] = static_cast<uint8_t>((3 * s[0] + s[1] + 2) >> 2);
        out[2 * i + 1] = static_cast<uint8_t>((s[1] + 3 * s[2] + 2) >> 2);
    }
}

// Three two-byte samples (Cb Cr pairs) give two.
RGA_VECTOR_CLONES void cols_thirds_2(const uint8_t *in, uint8_t *out, int groups)
{
    for (int i = 0; i < groups; ++i) {
        const uint8_t *s = in + 6 * i;
        for (int c = 0; c < 2; ++c) {
            out[4 * i + c] = static_cast<uint8_t>((3 * s[c] + s[2 + c] + 2) >> 2);
            out[4 * i + 2 + c] = static_cast<uint8_t>((s[2 + c] + 3 * s[4 + c] + 2) >> 2);
        }
    }
}

} // namespace

bool plane_scale_thirds(const PlaneView &src, const PlaneView &dst, int sample_bytes,
                        uint8_t *row_tmp)
{
    if (dst.width * 3 != src.width * 2 || dst.height * 3 != src.height * 2 ||
        (sample_bytes != 1 && sample_bytes != 2))
        return false;
    const int row_bytes = src.width * sample_bytes;
    const int groups = src.width / 3;
    auto cols = sample_bytes == 1 ? cols_thirds_1 : cols_thirds_2;
    for (int k = 0; k < src.height / 3; ++k) {
        const uint8_t *r0 = src.bytes + static_cast<ptrdiff_t>(3 * k) * src.stride;
        const uint8_t *r1 = r0 + src.stride;
        const uint8_t *r2 = r1 + src.stride;
        uint8_t *out = dst.bytes + static_cast<ptrdiff_t>(2 * k) * dst.stride;
        rows_mix(r0, r1, row_tmp, row_bytes);
        cols(row_tmp, out, groups);
        rows_mix(r2, r1, row_tmp, row_bytes);
        cols(row_tmp, out + dst.stride, groups);
    }
    return true;
}

} // namespace rga
