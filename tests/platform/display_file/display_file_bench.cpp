// Speed of the display file's rows on the panel's 720x1280 screen (not a test):
//   display_file_bench [--benchmark_repetitions=5 --benchmark_report_aggregates_only=true]
// The writer's frame (put of every row, then the count) and the reader's copy of it,
// each beside plain memcpy of the same rows into or out of the same mapped file.
// After the benchmarks, each runs in turns with its memcpy, and the medians and their
// ratio are printed: on a loaded machine the ratio holds where the times drift.
// Goal: the rows at memcpy's speed (ratio about 1).

#include "bench_args.h"
#include "display_file_reader.h"
#include "display_file_writer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kW = 720, kH = 1280;
constexpr size_t kRow = size_t{kW} * kDisplayFileBytesPerPixel;

// The display file in a directory of its own, a frame to show, and a mapping of the
// file of the benchmark's own for the memcpy beside the writer and the reader.
class Bench {
  public:
    Bench()
    {
        char dir[] = "/tmp/display_file_bench.XXXXXX";
        if (mkdtemp(dir) == nullptr)
            fail("cannot make a directory under /tmp");
        dir_ = dir;
        path_ = dir_ + "/panel.fb";
        writer_ = DisplayFileWriter::open(path_.c_str(), kW, kH);
        if (writer_ == nullptr)
            fail("cannot open the display file");
        reader_ = std::make_unique<DisplayFileReader>(path_);
        const int fd = open(path_.c_str(), O_RDWR | O_CLOEXEC);
        size_ = kDisplayFileHeader + kRow * kH;
        void *map =
            fd < 0 ? MAP_FAILED : mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (fd >= 0)
            close(fd);
        if (map == MAP_FAILED)
            fail("cannot map the display file");
        map_ = static_cast<uint8_t *>(map);
        frame_.resize(kRow * kH);
        for (size_t i = 0; i < frame_.size(); ++i)
            frame_[i] = static_cast<uint8_t>(i * 7 + i / kRow);
        out_.resize(kRow * kH);
        // The library's memcpy, as for a row whose size is known only when it runs (a
        // size the compiler knows makes it copy inline instead).
        row_ = size_t{writer_->width()} * kDisplayFileBytesPerPixel;
        // The file's pages are touched once before any timing.
        put();
        copy();
    }
    ~Bench()
    {
        munmap(map_, size_);
        writer_.reset();
        reader_.reset();
        unlink(path_.c_str());
        rmdir(dir_.c_str());
    }

    void put()
    {
        writer_->put(frame_.data(), kRow, 0, 0, kW, kH);
        writer_->set_counter(++count_);
    }
    bool copy() { return reader_->copy(&picture_) == DisplayFileRead::Ok; }
    void memcpy_in()
    {
        for (uint32_t y = 0; y < kH; ++y)
            std::memcpy(map_ + kDisplayFileHeader + y * row_, frame_.data() + y * row_, row_);
        benchmark::ClobberMemory();
    }
    void memcpy_out()
    {
        for (uint32_t y = 0; y < kH; ++y)
            std::memcpy(out_.data() + y * row_, map_ + kDisplayFileHeader + y * row_, row_);
        benchmark::DoNotOptimize(out_.data());
    }

  private:
    [[noreturn]] static void fail(const char *what)
    {
        std::fprintf(stderr, "display_file_bench: %s\n", what);
        std::exit(1);
    }

    std::string dir_;
    std::string path_;
    std::unique_ptr<DisplayFileWriter> writer_;
    std::unique_ptr<DisplayFileReader> reader_;
    uint8_t *map_ = nullptr;
    size_t size_ = 0;
    size_t row_ = 0;
    std::vector<uint8_t> frame_;
    std::vector<uint8_t> out_;
    DisplayFilePicture picture_;
    uint64_t count_ = 0;
};

Bench &bench()
{
    static Bench b;
    return b;
}

void frame_bytes(benchmark::State &state)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(kRow * kH));
}

void BM_WriterFrame(benchmark::State &state)
{
    for (auto _ : state)
        bench().put();
    frame_bytes(state);
}

void BM_MemcpyIntoFile(benchmark::State &state)
{
    for (auto _ : state)
        bench().memcpy_in();
    frame_bytes(state);
}

void BM_ReaderCopy(benchmark::State &state)
{
    bench().put();
    for (auto _ : state)
        if (!bench().copy())
            state.SkipWithError("the copy found no whole frame");
    frame_bytes(state);
}

void BM_MemcpyOutOfFile(benchmark::State &state)
{
    for (auto _ : state)
        bench().memcpy_out();
    frame_bytes(state);
}

BENCHMARK(BM_WriterFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyIntoFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReaderCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyOutOfFile)->Unit(benchmark::kMicrosecond);

double ms_of(const std::function<void()> &run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs `ours` and `reference` in turns, `rounds` times each, the order swapped every
// round; prints the medians and the median of the rounds' ratios.
void compare(const char *name, int rounds, const std::function<void()> &ours,
             const std::function<void()> &reference)
{
    std::vector<double> ours_ms, ref_ms, ratio;
    for (int round = 0; round < rounds; ++round) {
        double t[2];
        for (int k = 0; k < 2; ++k) {
            const bool ours_now = (k + round) % 2 == 0;
            t[ours_now ? 0 : 1] = ms_of(ours_now ? ours : reference);
        }
        ours_ms.push_back(t[0]);
        ref_ms.push_back(t[1]);
        ratio.push_back(t[0] / t[1]);
    }
    std::printf("%-7s ours %.3f ms, memcpy %.3f ms a frame; ratio, median of rounds: %.2f; "
                "%d rounds\n",
                name, median(ours_ms), median(ref_ms), median(ratio), rounds);
}

} // namespace

int main(int argc, char **argv)
{
    bench_initialize(argc, argv, {},
                     "usage: display_file_bench [benchmark flags]\n\n"
                     "The display file's writer and reader on a 720x1280 frame, each beside\n"
                     "plain memcpy of the same rows; then each in turns with its memcpy\n"
                     "(501 rounds), medians and their ratio.\n\n");
    bench_run();
    std::printf("\nIn turns with plain memcpy of the same %ux%u rows:\n", kW, kH);
    compare(
        "writer", 501, [] { bench().put(); }, [] { bench().memcpy_in(); });
    compare(
        "reader", 501, [] { bench().copy(); }, [] { bench().memcpy_out(); });
    return 0;
}
