// Encoder benchmark: 1080p High-profile H.264 as the streaming pipe's channel makes it
// (CBR 1024 kbit/s, GOP 60), one picture after the other on the calling thread, from
// the sensor's moving test picture; beside it, libx264 alone set up by hand the same
// way, encoding the same pictures in the same process. Run it pinned to one core
// (tests/platform/mpi/measure-encoder does, and prints the ratio of the two).
//
// The repetitions of the two run interleaved, so both meet the same load; each
// repetition opens its encoder afresh.

#include "bench_main.h"
#include "sensor_pattern.h"
#include "venc_backend.h"
#include "venc_picture.h"

#include <cstdint> // before x264.h, which needs it
#include <vector>
#include <x264.h>

namespace {

constexpr RK_U32 kWidth = 1920;
constexpr RK_U32 kHeight = 1080;
constexpr int kPictures = 120; // four seconds at the sensor's rate
constexpr RK_U64 kPeriodUs = 33333;
constexpr int kBitRate = 1024; // kbit/s
constexpr int kGop = 60;
constexpr int kFps = 30;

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
    s.attr.stRcAttr.stH264Cbr.u32Gop = kGop;
    s.attr.stRcAttr.stH264Cbr.u32BitRate = kBitRate;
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

VIDEO_FRAME_S frame_at(RK_U64 pts)
{
    VIDEO_FRAME_S frame{};
    frame.u32Width = frame.u32VirWidth = kWidth;
    frame.u32Height = frame.u32VirHeight = kHeight;
    frame.enPixelFormat = RK_FMT_YUV420SP;
    frame.u64PTS = pts;
    return frame;
}

// Runs `encode(index, pts)` (the bytes it made) once an iteration over the pictures in
// turn, and reports pictures a second and the bit rate per second of pictures.
template <class Encode> void run(benchmark::State &state, Encode encode)
{
    int index = 0;
    RK_U64 pts = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        bytes += encode(index, pts);
        index = (index + 1) % kPictures;
        pts += kPeriodUs;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["kbit_per_s"] = benchmark::Counter(
        static_cast<double>(bytes) * 8 / 1000 / (static_cast<double>(state.iterations()) / kFps));
}

void BM_StandInH264(benchmark::State &state)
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
    std::vector<VencAccessUnit> units;
    run(state, [&](int index, RK_U64 pts) {
        const VencPicture &p =
            prep.prepare(s, g, frame_at(pts), pictures()[index].data(), backend->takes_nv12());
        units.clear();
        backend->encode(p, &units);
        size_t bytes = 0;
        for (const VencAccessUnit &unit : units)
            bytes += unit.bytes.size();
        return bytes;
    });
}

// libx264 as a program of its own would use it for these pictures: the camera's NV12
// handed over as it is, with the settings that the stand-in gives this channel.
void BM_PlainLibx264(benchmark::State &state)
{
    x264_param_t p;
    x264_param_default_preset(&p, "veryfast", "zerolatency");
    p.i_threads = 1;
    p.b_sliced_threads = 0;
    p.i_log_level = X264_LOG_NONE;
    p.i_width = kWidth;
    p.i_height = kHeight;
    p.i_csp = X264_CSP_NV12;
    p.i_fps_num = kFps;
    p.i_fps_den = 1;
    p.b_vfr_input = 1;
    p.i_timebase_num = 1;
    p.i_timebase_den = 1000000;
    p.b_repeat_headers = 1;
    p.b_annexb = 1;
    p.rc.i_rc_method = X264_RC_ABR;
    p.rc.i_bitrate = kBitRate;
    p.rc.i_vbv_max_bitrate = kBitRate;
    p.rc.i_vbv_buffer_size = kBitRate;
    p.rc.b_filler = 1;
    p.i_keyint_max = p.i_keyint_min = kGop;
    p.i_scenecut_threshold = 0;
    x264_t *encoder = nullptr;
    if (x264_param_apply_profile(&p, "high") == 0)
        encoder = x264_encoder_open(&p);
    if (encoder == nullptr) {
        state.SkipWithError("x264 refused the settings");
        return;
    }
    run(state, [&](int index, RK_U64 pts) {
        x264_picture_t in, out;
        x264_picture_init(&in);
        in.img.i_csp = X264_CSP_NV12;
        in.img.i_plane = 2;
        RK_U8 *nv12 = const_cast<RK_U8 *>(pictures()[index].data());
        in.img.plane[0] = nv12;
        in.img.plane[1] = nv12 + static_cast<size_t>(kWidth) * kHeight;
        in.img.i_stride[0] = in.img.i_stride[1] = kWidth;
        in.i_pts = static_cast<int64_t>(pts);
        x264_nal_t *nals = nullptr;
        int count = 0;
        const int bytes = x264_encoder_encode(encoder, &nals, &count, &in, &out);
        return bytes > 0 ? static_cast<size_t>(bytes) : 0;
    });
    x264_encoder_close(encoder);
}

void setup(benchmark::internal::Benchmark *b)
{
    b->Unit(benchmark::kMillisecond)
        ->MinTime(1.0)
        ->Repetitions(20)
        ->ReportAggregatesOnly(true)
        ->MeasureProcessCPUTime();
}
BENCHMARK(BM_StandInH264)->Apply(setup);
BENCHMARK(BM_PlainLibx264)->Apply(setup);

} // namespace

int main(int argc, char **argv)
{
    pictures(); // made before any timing
    return bench_run_interleaved(argc, argv);
}
