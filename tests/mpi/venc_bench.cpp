// Encoder benchmark: 1080p High-profile H.264 as the streaming pipe's channel makes it
// (CBR 1024 kbit/s, GOP 60), one picture after the other on the calling thread, from
// the sensor's moving test picture. Run it pinned to one core (tests/mpi/measure-encoder
// does, and runs x264's own command-line encoder on the same pictures beside it).
//
// With VENC_BENCH_Y4M set, the pictures are also written there as a Y4M file first.

#include "sensor_pattern.h"
#include "venc_backend.h"
#include "venc_picture.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr RK_U32 kWidth = 1920;
constexpr RK_U32 kHeight = 1080;
constexpr int kPictures = 120; // four seconds at the sensor's rate
constexpr RK_U64 kPeriodUs = 33333;

VencSettings pipe_settings()
{
    VencSettings s;
    VENC_ATTR_S &a = s.attr.stVencAttr;
    a.enType = RK_VIDEO_ID_AVC;
    a.enPixelFormat = RK_FMT_YUV420SP;
    a.u32Profile = H264E_PROFILE_HIGH;
    a.u32PicWidth = a.u32VirWidth = kWidth;
    a.u32PicHeight = a.u32VirHeight = kHeight;
    a.u32BufSize = kWidth * kHeight * 3 / 2;
    a.u32StreamBufCnt = 2;
    s.attr.stRcAttr.enRcMode = VENC_RC_MODE_H264CBR;
    s.attr.stRcAttr.stH264Cbr.u32Gop = 60;
    s.attr.stRcAttr.stH264Cbr.u32BitRate = 1024;
    return s;
}

// The sensor's pictures, NV12, made once.
const std::vector<std::vector<RK_U8>> &pictures()
{
    static const std::vector<std::vector<RK_U8>> made = [] {
        std::vector<std::vector<RK_U8>> all;
        auto still = sensor_pattern_get(0, kWidth, kHeight);
        SensorPaint paint;
        std::vector<RK_U8> frame(kWidth * kHeight * 3 / 2);
        for (int i = 0; i < kPictures; ++i) {
            sensor_pattern_fill(*still, static_cast<RK_U32>(i), frame.data(), &paint);
            all.push_back(frame);
        }
        return all;
    }();
    return made;
}

VIDEO_FRAME_S frame_of(int index)
{
    VIDEO_FRAME_S frame{};
    frame.u32Width = frame.u32VirWidth = kWidth;
    frame.u32Height = frame.u32VirHeight = kHeight;
    frame.enPixelFormat = RK_FMT_YUV420SP;
    frame.u64PTS = static_cast<RK_U64>(index) * kPeriodUs;
    return frame;
}

// The pictures as a Y4M file (I420), for x264's command-line encoder.
void write_y4m(const char *path)
{
    FILE *out = std::fopen(path, "wb");
    if (out == nullptr)
        return;
    std::fprintf(out, "YUV4MPEG2 W%u H%u F30:1 Ip A1:1 C420jpeg\n", kWidth, kHeight);
    const VencSettings s = pipe_settings();
    VencGeometry g;
    venc_geometry(s, kWidth, kHeight, &g);
    VencPicturePrep prep;
    for (int i = 0; i < kPictures; ++i) {
        const VencPicture &p = prep.prepare(s, g, frame_of(i), pictures()[i].data());
        std::fputs("FRAME\n", out);
        std::fwrite(p.plane[0], 1, kWidth * kHeight, out);
        std::fwrite(p.plane[1], 1, kWidth * kHeight / 4, out);
        std::fwrite(p.plane[2], 1, kWidth * kHeight / 4, out);
    }
    std::fclose(out);
}

void BM_EncodeH264HighCbr1080p(benchmark::State &state)
{
    const VencSettings s = pipe_settings();
    VencGeometry g;
    venc_geometry(s, kWidth, kHeight, &g);
    VencPicturePrep prep;
    std::unique_ptr<VencBackend> backend = venc_x264_open(s, g.width, g.height);
    if (!backend) {
        state.SkipWithError("x264 refused the settings");
        return;
    }
    int index = 0;
    RK_U64 pts = 0;
    size_t bytes = 0;
    std::vector<VencAccessUnit> units;
    for (auto _ : state) {
        VIDEO_FRAME_S frame = frame_of(index);
        frame.u64PTS = pts;
        const VencPicture &p = prep.prepare(s, g, frame, pictures()[index].data());
        units.clear();
        backend->encode(p, &units);
        for (const VencAccessUnit &unit : units)
            bytes += unit.bytes.size();
        index = (index + 1) % kPictures;
        pts += kPeriodUs;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["kbit_per_s"] = benchmark::Counter(
        static_cast<double>(bytes) * 8 / 1000 / (static_cast<double>(state.iterations()) / 30));
}
BENCHMARK(BM_EncodeH264HighCbr1080p)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(5.0)
    ->MeasureProcessCPUTime();

} // namespace

int main(int argc, char **argv)
{
    if (const char *path = std::getenv("VENC_BENCH_Y4M"))
        write_y4m(path);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
