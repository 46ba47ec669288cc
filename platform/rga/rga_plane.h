#pragma once
// One plane of a picture as the pixel kernels see it, and how those kernels are built.

#include <cstddef>
#include <cstdint>

namespace rga {

// A plane of width x height samples; rows `stride` bytes apart.
struct PlaneView {
    uint8_t *bytes;
    int width;
    int height;
    int stride;
};

// A kernel's loop, inlined into a plain and an AVX2 copy of the kernel.
#define RGA_LOOP inline __attribute__((always_inline))

#if defined(__x86_64__)
// The AVX2 copies are picked at run time by a plain test rather than through an ifunc,
// whose resolver would run before the sanitizers' run-times are up.
#define RGA_AVX2 __attribute__((target("avx2")))
#define RGA_HAS_AVX2_COPIES 1
#endif

// Whether the AVX2 copies of the kernels run: on a processor that has AVX2, unless the
// tests asked for the plain copies (rga_test_plain_kernels).
bool simd_avx2();

} // namespace rga
