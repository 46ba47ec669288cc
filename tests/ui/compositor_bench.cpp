// Speed of the compositor's two common passes on the RGA stand-in, as the compositor
// runs them: imports, the rotation buffer's allocation, the RGA jobs, releases.
//
//   taskset -c 2 build/bin/compositor_bench
//
// Camera frames are fresh in every pass: the channel's few capture buffers take turns,
// and each is flushed from the CPU caches before its pass, as a frame that the camera
// wrote by DMA would be.
//
// After the benchmarks, each pass runs in turns with the same pass written straight
// with libyuv (compositor_reference.h) on the same frames, and the medians and their
// ratio are printed: on a loaded machine the ratio holds where the times drift.

#include "bench_args.h"
#include "compositor_reference.h"
#include "rga_im2d.h"
#include "rockit.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <emmintrin.h>
#include <functional>
#include <vector>

namespace {

constexpr int kCamW = 1920, kCamH = 1080;
constexpr int kLcdW = 720, kLcdH = 1280;
constexpr int kFrames = 3; // capture buffers of a camera channel

struct Block {
    MB_BLK blk = MB_INVALID_HANDLE;
    int fd = -1;
    uint8_t *bytes = nullptr;
};

Block block_alloc(size_t size)
{
    Block block;
    if (RK_MPI_SYS_MmzAlloc(&block.blk, nullptr, nullptr, static_cast<RK_U32>(size)) != RK_SUCCESS)
        return block;
    block.fd = RK_MPI_MB_Handle2Fd(block.blk);
    block.bytes = static_cast<uint8_t *>(RK_MPI_MB_Handle2VirAddr(block.blk));
    return block;
}

// A UI like the preview's: transparent, with opaque buttons whose edges are
// anti-aliased and a half-transparent bar.
void ui_paint(uint8_t *bgra)
{
    std::memset(bgra, 0, static_cast<size_t>(kLcdW) * kLcdH * 4);
    auto fill = [&](int x0, int y0, int w, int h, uint8_t alpha) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) {
                uint8_t *p = bgra + (static_cast<size_t>(y) * kLcdW + x) * 4;
                bool edge = x == x0 || y == y0 || x == x0 + w - 1 || y == y0 + h - 1;
                p[0] = 200, p[1] = 120, p[2] = 40, p[3] = edge ? alpha / 2 : alpha;
            }
    };
    for (int i = 0; i < 4; ++i)
        fill(40 + i * 170, 1100, 150, 90, 255);
    fill(0, 0, kLcdW, 60, 128);
    fill(500, 200, 180, 60, 255);
}

// Smooth ramps, different in every frame, so that scaling has something to weigh.
void frame_paint(uint8_t *nv12, int frame)
{
    for (int y = 0; y < kCamH; ++y)
        for (int x = 0; x < kCamW; ++x)
            nv12[static_cast<size_t>(y) * kCamW + x] =
                static_cast<uint8_t>(16 + (x / 9 + y / 5 + frame * 40) % 220);
    uint8_t *uv = nv12 + static_cast<size_t>(kCamW) * kCamH;
    for (int y = 0; y < kCamH / 2; ++y)
        for (int x = 0; x < kCamW; x += 2) {
            uv[static_cast<size_t>(y) * kCamW + x] = static_cast<uint8_t>(64 + (x / 7) % 128);
            uv[static_cast<size_t>(y) * kCamW + x + 1] = static_cast<uint8_t>(64 + (y / 3) % 128);
        }
}

// Evicts the buffer's bytes from every cache level.
void cache_flush(const uint8_t *bytes, size_t size)
{
    for (size_t i = 0; i < size; i += 64)
        _mm_clflush(bytes + i);
    _mm_mfence();
}

// The buffers of the passes, made once for the whole run, as the compositor's
// buffers live as long as the compositor.
struct Rig {
    RK_U32 frame_size = 0;
    std::vector<Block> frames;
    Block ui, out;

    Rig()
    {
        RK_MPI_SYS_Init();
        PIC_BUF_ATTR_S attr{kCamW, kCamH, RK_FMT_YUV420SP, COMPRESS_MODE_NONE};
        MB_PIC_CAL_S cal{};
        RK_MPI_CAL_COMM_GetPicBufferSize(&attr, &cal);
        frame_size = cal.u32MBSize;
        for (int i = 0; i < kFrames; ++i) {
            frames.push_back(block_alloc(frame_size));
            frame_paint(frames.back().bytes, i);
        }
        ui = block_alloc(static_cast<size_t>(kLcdW) * kLcdH * 4);
        out = block_alloc(static_cast<size_t>(kLcdW) * kLcdH * 4);
        ui_paint(ui.bytes);
        std::memset(out.bytes, 0xFF, static_cast<size_t>(kLcdW) * kLcdH * 4);
    }
    ~Rig() { RK_MPI_SYS_Exit(); } // frees every block
};

Rig *g_rig;

rga_buffer_handle_t import(int fd, int w, int h, int format)
{
    im_handle_param_t param{static_cast<uint32_t>(w), static_cast<uint32_t>(h),
                            static_cast<uint32_t>(format)};
    return importbuffer_fd(fd, &param);
}

rga_buffer_t wrap(rga_buffer_handle_t handle, int w, int h, int format)
{
    return wrapbuffer_handle_t(handle, w, h, w, h, format);
}

// One full-screen pass's RGA work, with the rotation buffer allocated for the pass.
bool full_screen_pass(const Block &cam)
{
    const Rig &rig = *g_rig;
    Block turned = block_alloc(rig.frame_size);
    rga_buffer_handle_t cam_h = import(cam.fd, kCamW, kCamH, RK_FORMAT_YCbCr_420_SP);
    rga_buffer_handle_t out_h = import(rig.out.fd, kLcdW, kLcdH, RK_FORMAT_BGRA_8888);
    rga_buffer_handle_t ui_h = import(rig.ui.fd, kLcdW, kLcdH, RK_FORMAT_BGRA_8888);
    rga_buffer_handle_t rot_h = import(turned.fd, kCamH, kCamW, RK_FORMAT_YCbCr_420_SP);
    rga_buffer_t rot = wrap(rot_h, kCamH, kCamW, RK_FORMAT_YCbCr_420_SP);
    bool ok = imrotate_t(wrap(cam_h, kCamW, kCamH, RK_FORMAT_YCbCr_420_SP), rot,
                         IM_HAL_TRANSFORM_ROT_90, 1) == IM_STATUS_SUCCESS &&
              imblend_t(rot, wrap(ui_h, kLcdW, kLcdH, RK_FORMAT_BGRA_8888),
                        wrap(out_h, kLcdW, kLcdH, RK_FORMAT_BGRA_8888), IM_ALPHA_BLEND_DST_OVER,
                        1) == IM_STATUS_SUCCESS;
    releasebuffer_handle(cam_h);
    releasebuffer_handle(out_h);
    releasebuffer_handle(ui_h);
    releasebuffer_handle(rot_h);
    RK_MPI_SYS_MmzFree(turned.blk);
    return ok;
}

// One UI-only pass's RGA work.
bool ui_only_pass()
{
    const Rig &rig = *g_rig;
    rga_buffer_handle_t ui_h = import(rig.ui.fd, kLcdW, kLcdH, RK_FORMAT_BGRA_8888);
    rga_buffer_handle_t out_h = import(rig.out.fd, kLcdW, kLcdH, RK_FORMAT_BGRA_8888);
    rga_buffer_t none{};
    bool ok = imblend_t(wrap(ui_h, kLcdW, kLcdH, RK_FORMAT_BGRA_8888), none,
                        wrap(out_h, kLcdW, kLcdH, RK_FORMAT_BGRA_8888), IM_ALPHA_BLEND_SRC_OVER,
                        1) == IM_STATUS_SUCCESS;
    releasebuffer_handle(ui_h);
    releasebuffer_handle(out_h);
    return ok;
}

void BM_FullScreenPass(benchmark::State &state)
{
    int next = 0;
    bool ok = true;
    for (auto _ : state) {
        const Block &cam = g_rig->frames[next++ % kFrames];
        state.PauseTiming();
        cache_flush(cam.bytes, g_rig->frame_size);
        state.ResumeTiming();
        ok &= full_screen_pass(cam);
    }
    if (!ok)
        state.SkipWithError("an RGA job failed");
}

void BM_UiOnlyPass(benchmark::State &state)
{
    bool ok = true;
    for (auto _ : state)
        ok &= ui_only_pass();
    if (!ok)
        state.SkipWithError("an RGA job failed");
}

BENCHMARK(BM_FullScreenPass)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_UiOnlyPass)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

struct Timing {
    double wall_ms;
    double cpu_ms;
};

double now_ms(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

Timing time_call(const std::function<void()> &call)
{
    double wall = now_ms(CLOCK_MONOTONIC), cpu = now_ms(CLOCK_THREAD_CPUTIME_ID);
    call();
    return {now_ms(CLOCK_MONOTONIC) - wall, now_ms(CLOCK_THREAD_CPUTIME_ID) - cpu};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs `ours` and `reference` in turns, `rounds` times each, with `prepare` before
// every single run and the order swapped every round; prints the medians and ratios.
void compare(const char *name, int rounds, const std::function<void(int)> &prepare,
             const std::function<void(int)> &ours, const std::function<void(int)> &reference)
{
    std::vector<double> ours_wall, ours_cpu, ref_wall, ref_cpu, ratio_wall, ratio_cpu;
    for (int round = 0; round < rounds; ++round) {
        Timing t[2];
        for (int k = 0; k < 2; ++k) {
            const bool ours_now = (k + round) % 2 == 0;
            prepare(round);
            t[ours_now ? 0 : 1] = time_call([&] { (ours_now ? ours : reference)(round); });
        }
        ours_wall.push_back(t[0].wall_ms), ours_cpu.push_back(t[0].cpu_ms);
        ref_wall.push_back(t[1].wall_ms), ref_cpu.push_back(t[1].cpu_ms);
        ratio_wall.push_back(t[0].wall_ms / t[1].wall_ms);
        ratio_cpu.push_back(t[0].cpu_ms / t[1].cpu_ms);
    }
    std::printf("%-12s ours %.3f ms (CPU %.3f), libyuv reference %.3f ms (CPU %.3f); "
                "ratio, median of rounds: %.2f (CPU %.2f); %d rounds\n",
                name, median(ours_wall), median(ours_cpu), median(ref_wall), median(ref_cpu),
                median(ratio_wall), median(ratio_cpu), rounds);
}

// Largest difference of one channel between two BGRA pictures of the screen's size.
int largest_difference(const uint8_t *a, const uint8_t *b)
{
    int worst = 0;
    for (size_t i = 0; i < static_cast<size_t>(kLcdW) * kLcdH * 4; ++i)
        worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

void compare_with_reference(int rounds)
{
    Rig &rig = *g_rig;
    CompositorReference reference(kLcdW, kLcdH);
    std::vector<uint8_t> ref_out(static_cast<size_t>(kLcdW) * kLcdH * 4);
    auto frame_of = [&](int round) -> const Block & { return rig.frames[round % kFrames]; };
    auto ref_full = [&](int round) {
        reference.full_screen({frame_of(round).bytes, kCamW, kCamH}, rig.ui.bytes, ref_out.data());
    };
    ref_full(0);
    full_screen_pass(frame_of(0));
    std::printf("full screen: the two outputs differ by %d levels at most\n",
                largest_difference(rig.out.bytes, ref_out.data()));
    compare(
        "full screen", rounds,
        [&](int round) { cache_flush(frame_of(round).bytes, rig.frame_size); },
        [&](int round) { full_screen_pass(frame_of(round)); }, ref_full);
    compare(
        "UI only", rounds, [](int) {}, [](int) { ui_only_pass(); },
        [&](int) { reference.ui_only(rig.ui.bytes, ref_out.data()); });
}

} // namespace

int main(int argc, char **argv)
{
    bench_initialize(argc, argv, {},
                     "usage: compositor_bench [benchmark flags]\n\n"
                     "The compositor's full-screen and UI-only passes on the RGA stand-in,\n"
                     "each camera frame flushed from the caches first; then each pass in\n"
                     "turns with the same pass written with libyuv (300 rounds), medians\n"
                     "and their ratio. Pin it to one core: taskset -c 2 compositor_bench\n\n");
    Rig rig;
    g_rig = &rig;
    // The compositor runs for hours: measure it warm, every buffer already met.
    for (const Block &cam : rig.frames)
        full_screen_pass(cam), full_screen_pass(cam);
    bench_run();
    compare_with_reference(300);
    return 0;
}
