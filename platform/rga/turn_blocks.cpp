// Quarter turns in square blocks: the rows of a block are loaded into vector registers,
// transposed there by rounds of interleaving, and each column of the block is stored
// as a row of the turned plane. A store writes sixteen bytes of a turned row (libyuv's
// turn writes eight), and Cb Cr pairs move as pairs (libyuv splits them into two
// planes, which then have to be merged back).

#include "rga_turn_blocks.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

namespace rga {

namespace {

// A block has as many rows as a 16-byte lane holds samples, and one lane of columns
// (plain copy) or two lanes side by side (AVX2 copy), which makes two blocks.
template <int VecBytes, int SampleBytes> struct Block {
    using Sample = std::conditional_t<SampleBytes == 1, uint8_t, uint16_t>;
    typedef Sample Vec __attribute__((vector_size(VecBytes)));
    static constexpr int kRows = 16 / SampleBytes;
    static constexpr int kCols = VecBytes / SampleBytes;
};

// Sample j of the interleaving of the low (or high) halves of two vectors' lanes; the
// second vector's samples count from `total`.
constexpr int interleave_index(int j, int per_lane, int total, bool high)
{
    const int lane = j / per_lane, p = j % per_lane;
    return (p % 2 == 0 ? 0 : total) + lane * per_lane + (high ? per_lane / 2 : 0) + p / 2;
}

template <typename B, bool High, typename Samples> struct InterleaveMask;
template <typename B, bool High, size_t... J>
struct InterleaveMask<B, High, std::index_sequence<J...>> {
    static constexpr typename B::Vec value{
        static_cast<typename B::Sample>(interleave_index(J, B::kRows, B::kCols, High))...};
};

// Transposes the block whose first row is at `src` (rows `src_step` bytes apart) into
// rows at `dst` (`dst_step` apart); the second lane's block goes to the rows after the
// first's. A round interleaves row i with row i + n/2 into rows 2i and 2i + 1: with a
// sample's place written as its row's bits, then its column's, that turns the bits one
// place round; after log2(n) rounds rows and columns have traded places.
template <int VecBytes, int SampleBytes>
RGA_LOOP void block_turn_loop(const uint8_t *src, ptrdiff_t src_step, uint8_t *dst,
                              ptrdiff_t dst_step)
{
    using B = Block<VecBytes, SampleBytes>;
    using Vec = typename B::Vec;
    constexpr int n = B::kRows;
    using Samples = std::make_index_sequence<B::kCols>;
    constexpr Vec low = InterleaveMask<B, false, Samples>::value;
    constexpr Vec high = InterleaveMask<B, true, Samples>::value;
    Vec x[n], y[n];
#pragma GCC unroll 16
    for (int r = 0; r < n; ++r)
        std::memcpy(&x[r], src + r * src_step, sizeof(Vec));
#pragma GCC unroll 4
    for (int round = 1; round < n; round *= 2) {
#pragma GCC unroll 8
        for (int i = 0; i < n / 2; ++i) {
            y[2 * i] = __builtin_shuffle(x[i], x[i + n / 2], low);
            y[2 * i + 1] = __builtin_shuffle(x[i], x[i + n / 2], high);
        }
#pragma GCC unroll 16
        for (int i = 0; i < n; ++i)
            x[i] = y[i];
    }
#pragma GCC unroll 2
    for (int lane = 0; lane < VecBytes / 16; ++lane)
#pragma GCC unroll 16
        for (int i = 0; i < n; ++i)
            std::memcpy(dst + (lane * n + i) * dst_step,
                        reinterpret_cast<const uint8_t *>(&x[i]) + lane * 16, 16);
}

using BlockTurn = void (*)(const uint8_t *, ptrdiff_t, uint8_t *, ptrdiff_t);

// A kernel turns a block of `rows` x `cols` samples.
struct Kernel {
    BlockTurn turn;
    int rows;
    int cols;
};

template <int VecBytes, int SampleBytes> constexpr Kernel kernel_of(BlockTurn turn)
{
    using B = Block<VecBytes, SampleBytes>;
    return Kernel{turn, B::kRows, B::kCols};
}

void block_turn_1(const uint8_t *src, ptrdiff_t src_step, uint8_t *dst, ptrdiff_t dst_step)
{
    block_turn_loop<16, 1>(src, src_step, dst, dst_step);
}

void block_turn_2(const uint8_t *src, ptrdiff_t src_step, uint8_t *dst, ptrdiff_t dst_step)
{
    block_turn_loop<16, 2>(src, src_step, dst, dst_step);
}

#if defined(RGA_HAS_AVX2_COPIES)
RGA_AVX2 void block_turn_1_avx2(const uint8_t *src, ptrdiff_t src_step, uint8_t *dst,
                                ptrdiff_t dst_step)
{
    block_turn_loop<32, 1>(src, src_step, dst, dst_step);
}

RGA_AVX2 void block_turn_2_avx2(const uint8_t *src, ptrdiff_t src_step, uint8_t *dst,
                                ptrdiff_t dst_step)
{
    block_turn_loop<32, 2>(src, src_step, dst, dst_step);
}
#endif

// The kernels for samples of `sample_bytes`: the widest this processor runs, then the
// plain one for planes too narrow for it.
struct Kernels {
    Kernel wide, plain;
};

Kernels kernels_pick(int sample_bytes)
{
    const Kernel plain =
        sample_bytes == 1 ? kernel_of<16, 1>(block_turn_1) : kernel_of<16, 2>(block_turn_2);
#if defined(RGA_HAS_AVX2_COPIES)
    if (simd_avx2())
        return Kernels{sample_bytes == 1 ? kernel_of<32, 1>(block_turn_1_avx2)
                                         : kernel_of<32, 2>(block_turn_2_avx2),
                       plain};
#endif
    return Kernels{plain, plain};
}

// Turns the block of `k` at column x0, row y0 of `src`. Clockwise, source row y ends
// as turned column h - 1 - y: the block's rows are loaded bottom up. Anticlockwise,
// source column x ends as turned row w - 1 - x: its columns are stored bottom up.
void block_turn_at(const Kernel &k, const PlaneView &src, const PlaneView &dst, int sample_bytes,
                   bool clockwise, int x0, int y0)
{
    const ptrdiff_t s = sample_bytes;
    if (clockwise)
        k.turn(src.bytes + (y0 + k.rows - 1) * static_cast<ptrdiff_t>(src.stride) + x0 * s,
               -static_cast<ptrdiff_t>(src.stride),
               dst.bytes + x0 * static_cast<ptrdiff_t>(dst.stride) + (src.height - y0 - k.rows) * s,
               dst.stride);
    else
        k.turn(src.bytes + y0 * static_cast<ptrdiff_t>(src.stride) + x0 * s, src.stride,
               dst.bytes + (src.width - 1 - x0) * static_cast<ptrdiff_t>(dst.stride) + y0 * s,
               -static_cast<ptrdiff_t>(dst.stride));
}

// Every block of the plane, a column of blocks at a time: the turned rows are written
// from end to end, and the source rows' cache lines stay for the next column. The last
// block of a row or column is moved back to end at the plane's edge, and writes again
// what its neighbour wrote, the same samples.
void plane_turn_blocks(const Kernel &k, const PlaneView &src, const PlaneView &dst,
                       int sample_bytes, bool clockwise)
{
    for (int x = 0; x < src.width; x += k.cols)
        for (int y = 0; y < src.height; y += k.rows)
            block_turn_at(k, src, dst, sample_bytes, clockwise, std::min(x, src.width - k.cols),
                          std::min(y, src.height - k.rows));
}

// Planes smaller than a block, sample by sample.
void plane_turn_samples(const PlaneView &src, const PlaneView &dst, int sample_bytes,
                        bool clockwise)
{
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) {
            const int tx = clockwise ? src.height - 1 - y : y;
            const int ty = clockwise ? x : src.width - 1 - x;
            std::memcpy(dst.bytes + ty * static_cast<ptrdiff_t>(dst.stride) + tx * sample_bytes,
                        src.bytes + y * static_cast<ptrdiff_t>(src.stride) + x * sample_bytes,
                        sample_bytes);
        }
}

bool block_fits(const Kernel &k, const PlaneView &plane)
{
    return plane.width >= k.cols && plane.height >= k.rows;
}

} // namespace

void plane_quarter_turn(const PlaneView &src, const PlaneView &dst, int sample_bytes,
                        bool clockwise)
{
    const Kernels k = kernels_pick(sample_bytes);
    if (block_fits(k.wide, src))
        plane_turn_blocks(k.wide, src, dst, sample_bytes, clockwise);
    else if (block_fits(k.plain, src))
        plane_turn_blocks(k.plain, src, dst, sample_bytes, clockwise);
    else
        plane_turn_samples(src, dst, sample_bytes, clockwise);
}

} // namespace rga
