// Which copies of the pixel kernels run.

#include "rga_plane.h"
#include "rga_testing.h"

#include <atomic>

namespace rga {

namespace {

// Set by the tests, which check the plain copies on processors that have AVX2.
std::atomic<bool> g_plain_only{false};

} // namespace

bool simd_avx2()
{
#if defined(RGA_HAS_AVX2_COPIES)
    static const bool has = __builtin_cpu_supports("avx2");
    return has && !g_plain_only.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

} // namespace rga

void rga_test_plain_kernels(int plain)
{
    rga::g_plain_only.store(plain != 0, std::memory_order_relaxed);
}
