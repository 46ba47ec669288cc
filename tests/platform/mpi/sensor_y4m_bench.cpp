// Camera input from a Y4M file: one picture read and turned into the channel's 1080p
// NV12, as the capture thread does for every frame of a sensor fed by
// PANEL_SENSOR0_Y4M, beside the conversion it replaced (nearest sample by a 64-bit
// multiply and divide per sample) reading the same file.
//
//   taskset -c 2 build/bin/sensor_y4m_bench
//
// Files of 1080p (the channel's size: a plain conversion) and 720p (scaled up) pictures
// are written to a temporary folder first, and read from the page cache. The
// repetitions of the benchmarks run interleaved, so the two conversions meet the same
// load; compare the medians.

#include "bench_args.h"
#include "sensor_y4m.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr RK_U32 kChnWidth = 1920;
constexpr RK_U32 kChnHeight = 1080;
constexpr int kPictures = 8;

std::string g_dir;

std::string file_for(RK_U32 width, RK_U32 height)
{
    return g_dir + "/" + std::to_string(width) + "x" + std::to_string(height) + ".y4m";
}

// Pictures that differ from sample to sample and from picture to picture.
void write_file(RK_U32 width, RK_U32 height)
{
    FILE *out = std::fopen(file_for(width, height).c_str(), "wb");
    if (out == nullptr)
        return;
    std::fprintf(out, "YUV4MPEG2 W%u H%u F30:1 Ip A1:1 C420jpeg\n", width, height);
    std::vector<RK_U8> picture(static_cast<size_t>(width) * height * 3 / 2);
    for (int n = 0; n < kPictures; ++n) {
        for (size_t i = 0; i < picture.size(); ++i)
            picture[i] = static_cast<RK_U8>(i * 7 + i / width * 3 + static_cast<size_t>(n) * 11);
        std::fputs("FRAME\n", out);
        std::fwrite(picture.data(), 1, picture.size(), out);
    }
    std::fclose(out);
}

// The conversion as it was, reading the file the same way: each sample of the
// channel's picture taken from the nearest one of the file's.
class PerSampleY4m {
  public:
    explicit PerSampleY4m(const std::string &path) : file_(std::fopen(path.c_str(), "rb"))
    {
        char header[256];
        if (file_ == nullptr || std::fgets(header, sizeof header, file_) == nullptr ||
            std::sscanf(header, "YUV4MPEG2 W%u H%u", &width_, &height_) != 2)
            return;
        first_frame_ = std::ftell(file_);
        i420_.resize(static_cast<size_t>(width_) * height_ * 3 / 2);
    }
    ~PerSampleY4m()
    {
        if (file_ != nullptr)
            std::fclose(file_);
    }
    PerSampleY4m(const PerSampleY4m &) = delete;
    PerSampleY4m &operator=(const PerSampleY4m &) = delete;

    bool next_frame(RK_U8 *dst, RK_U32 width, RK_U32 height)
    {
        if (!read_picture()) {
            std::fseek(file_, first_frame_, SEEK_SET);
            if (!read_picture())
                return false;
        }
        const RK_U32 cw = (width_ + 1) / 2, ch = (height_ + 1) / 2;
        const RK_U8 *u = i420_.data() + static_cast<size_t>(width_) * height_;
        const RK_U8 *v = u + static_cast<size_t>(cw) * ch;
        RK_U8 *uv = dst + static_cast<size_t>(width) * height;
        scale_plane(i420_.data(), width_, height_, dst, width, height, width, 1);
        scale_plane(u, cw, ch, uv, width / 2, height / 2, width, 2);
        scale_plane(v, cw, ch, uv + 1, width / 2, height / 2, width, 2);
        return true;
    }

  private:
    bool read_picture()
    {
        char line[64];
        return file_ != nullptr && std::fgets(line, sizeof line, file_) != nullptr &&
               std::fread(i420_.data(), 1, i420_.size(), file_) == i420_.size();
    }

    static void scale_plane(const RK_U8 *src, RK_U32 sw, RK_U32 sh, RK_U8 *dst, RK_U32 dw,
                            RK_U32 dh, RK_U32 dst_stride, RK_U32 step)
    {
        for (RK_U32 y = 0; y < dh; ++y) {
            const RK_U8 *row = src + static_cast<size_t>(y * static_cast<RK_U64>(sh) / dh) * sw;
            RK_U8 *out = dst + static_cast<size_t>(y) * dst_stride;
            for (RK_U32 x = 0; x < dw; ++x)
                out[x * step] = row[x * static_cast<RK_U64>(sw) / dw];
        }
    }

    FILE *file_;
    RK_U32 width_ = 0;
    RK_U32 height_ = 0;
    long first_frame_ = 0;
    std::vector<RK_U8> i420_;
};

template <class Source> void run(benchmark::State &state, Source &source)
{
    // Sizes the compiler cannot see, as the capture thread's come from the attributes.
    RK_U32 width = kChnWidth, height = kChnHeight;
    benchmark::DoNotOptimize(width);
    benchmark::DoNotOptimize(height);
    std::vector<RK_U8> nv12(static_cast<size_t>(width) * height * 3 / 2);
    for (auto _ : state) {
        if (!source.next_frame(nv12.data(), width, height)) {
            state.SkipWithError("the file cannot be read");
            return;
        }
        benchmark::DoNotOptimize(nv12.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Y4mFrameLibyuv(benchmark::State &state)
{
    Y4mSource source;
    if (!source.open(
            file_for(static_cast<RK_U32>(state.range(0)), static_cast<RK_U32>(state.range(1))))) {
        state.SkipWithError("no file");
        return;
    }
    run(state, source);
}

void BM_Y4mFramePerSample(benchmark::State &state)
{
    PerSampleY4m source(
        file_for(static_cast<RK_U32>(state.range(0)), static_cast<RK_U32>(state.range(1))));
    run(state, source);
}

void sizes(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"file_w", "file_h"})
        ->Args({1920, 1080})
        ->Args({1280, 720})
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(15)
        ->ReportAggregatesOnly(true);
}
BENCHMARK(BM_Y4mFrameLibyuv)->Apply(sizes);
BENCHMARK(BM_Y4mFramePerSample)->Apply(sizes);

} // namespace

int main(int argc, char **argv)
{
    // Interleaved unless the command line says otherwise.
    bench_initialize(argc, argv, {"--benchmark_enable_random_interleaving=true"},
                     "usage: sensor_y4m_bench [benchmark flags]\n\n"
                     "One 1080p frame from a Y4M file of 1080p and of 720p pictures, with\n"
                     "libyuv and with the per-sample conversion it replaced (15 interleaved\n"
                     "repetitions each); the files go to a temporary folder under /tmp.\n\n");
    char dir[] = "/tmp/sensor-y4m-bench-XXXXXX";
    if (mkdtemp(dir) == nullptr)
        return 1;
    g_dir = dir;
    write_file(1920, 1080);
    write_file(1280, 720);
    bench_run();
    for (const char *size : {"1920x1080", "1280x720"})
        unlink((g_dir + "/" + size + ".y4m").c_str());
    rmdir(dir);
    return 0;
}
