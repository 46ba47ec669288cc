// Encoder benchmark: 1080p High-profile H.264 as the streaming pipe's channel makes it
// (CBR 1024 kbit/s, GOP 60), one picture after the other on the calling thread, from
// the sensor's moving test picture; beside it, libx264 alone set up by hand the same
// way, encoding the same pictures in the same process, picture for picture. Run it
// pinned to one core (tests/platform/mpi/measure-encoder does, and prints the medians).
// Each repetition opens both encoders afresh.

#include "bench_args.h"
#include "sensor_pattern.h"
#include "venc_backend.h"
#include "venc_picture.h"
#include "venc_pipe_attr.h"

#include <cstdint> // before x264.h, which needs it
#include <cstdio>
#include <ctime>
#include <memory>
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
    s.attr = venc_pipe_attr(kWidth, kHeight);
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

// The stand-in's H.264 backend as a channel runs it: each picture prepared (the
// camera's NV12 handed over as it is) and encoded into access units.
class StandInEncoder {
  public:
    StandInEncoder() : settings_(pipe_settings())
    {
        venc_geometry(settings_, kWidth, kHeight, &geometry_);
        backend_ = venc_x264_open(settings_, geometry_.width, geometry_.height);
    }
    bool ok() const { return backend_ != nullptr; }

    // The bytes that the picture at `nv12`, taken at `pts`, became.
    size_t encode(const RK_U8 *nv12, RK_U64 pts)
    {
        const VencPicture &p =
            prep_.prepare(settings_, geometry_, frame_at(pts), nv12, backend_->takes_nv12());
        units_.clear();
        backend_->encode(p, &units_);
        size_t bytes = 0;
        for (const VencAccessUnit &unit : units_)
            bytes += unit.bytes.size();
        return bytes;
    }

  private:
    const VencSettings settings_;
    VencGeometry geometry_;
    VencPicturePrep prep_;
    std::unique_ptr<VencBackend> backend_;
    std::vector<VencAccessUnit> units_;
};

// libx264 as a program of its own would use it for these pictures, with the settings
// that the stand-in gives this channel.
class PlainLibx264Encoder {
  public:
    PlainLibx264Encoder()
    {
        x264_param_t p;
        x264_param_default_preset(&p, "veryfast", "zerolatency");
        p.i_threads = 1;
        p.b_sliced_threads = 0;
        p.i_log_level = X264_LOG_NONE;
        p.i_width = kWidth;
        p.i_height = kHeight;
        // As the stand-in opens it; each picture names its own layout, here the camera's
        // NV12. (Opened for NV12 instead, x264 takes some 3% longer on these pictures.)
        p.i_csp = X264_CSP_I420;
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
        if (x264_param_apply_profile(&p, "high") == 0)
            encoder_ = x264_encoder_open(&p);
    }
    ~PlainLibx264Encoder()
    {
        if (encoder_ != nullptr)
            x264_encoder_close(encoder_);
    }
    PlainLibx264Encoder(const PlainLibx264Encoder &) = delete;
    PlainLibx264Encoder &operator=(const PlainLibx264Encoder &) = delete;
    bool ok() const { return encoder_ != nullptr; }

    size_t encode(const RK_U8 *nv12, RK_U64 pts)
    {
        x264_picture_t in, out;
        x264_picture_init(&in);
        in.img.i_csp = X264_CSP_NV12;
        in.img.i_plane = 2;
        in.img.plane[0] = const_cast<RK_U8 *>(nv12);
        in.img.plane[1] = const_cast<RK_U8 *>(nv12) + static_cast<size_t>(kWidth) * kHeight;
        in.img.i_stride[0] = in.img.i_stride[1] = kWidth;
        in.i_pts = static_cast<int64_t>(pts);
        x264_nal_t *nals = nullptr;
        int count = 0;
        const int bytes = x264_encoder_encode(encoder_, &nals, &count, &in, &out);
        return bytes > 0 ? static_cast<size_t>(bytes) : 0;
    }

  private:
    x264_t *encoder_ = nullptr;
};

double thread_cpu_ms()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double kbit_per_s(size_t bytes, double pictures)
{
    return static_cast<double>(bytes) * 8 / 1000 / (pictures / kFps);
}

// Both encoders, picture for picture: each iteration encodes the next picture with one
// and then with the other (which goes first is drawn afresh each time: an order tied to
// the picture's number favoured one side by some 5%), each timed on the thread's
// CPU clock, so that a change of the machine's load meets both alike. Before each, the
// picture is copied into a buffer of its own, as a channel copies every picture it
// receives: both find it just written, whichever goes first. The iteration's time is
// the pair's; the counters give each one's CPU time a picture, their ratio and each
// one's bit rate per second of pictures.
void BM_StandInBesidePlainLibx264(benchmark::State &state)
{
    StandInEncoder stand_in;
    PlainLibx264Encoder plain;
    if (!stand_in.ok() || !plain.ok()) {
        state.SkipWithError("x264 refused the settings");
        return;
    }
    double cpu_ms[2] = {0, 0};
    size_t bytes[2] = {0, 0};
    std::vector<RK_U8> received;
    int index = 0;
    RK_U64 pts = 0;
    unsigned order = 12345;
    for (auto _ : state) {
        order = order * 1103515245u + 12345u;
        for (int k = 0; k < 2; ++k) {
            const int which = (k + static_cast<int>(order >> 16)) % 2;
            received = pictures()[index];
            const double start = thread_cpu_ms();
            bytes[which] += which == 0 ? stand_in.encode(received.data(), pts)
                                       : plain.encode(received.data(), pts);
            cpu_ms[which] += thread_cpu_ms() - start;
        }
        index = (index + 1) % kPictures;
        pts += kPeriodUs;
    }
    const double done = static_cast<double>(state.iterations());
    state.counters["stand_in_ms"] = cpu_ms[0] / done;
    state.counters["libx264_ms"] = cpu_ms[1] / done;
    state.counters["ratio"] = cpu_ms[0] / cpu_ms[1];
    state.counters["stand_in_kbit_s"] = kbit_per_s(bytes[0], done);
    state.counters["libx264_kbit_s"] = kbit_per_s(bytes[1], done);
}
BENCHMARK(BM_StandInBesidePlainLibx264)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true)
    ->MeasureProcessCPUTime();

} // namespace

int main(int argc, char **argv)
{
    bench_initialize(argc, argv, {},
                     "usage: venc_bench [benchmark flags]\n\n"
                     "The stand-in's 1080p H.264 encoder and plain libx264 with the same\n"
                     "settings take turns picture for picture (15 runs of at least 2 s);\n"
                     "tests/platform/mpi/measure-encoder runs it pinned to one core.\n\n");
    pictures(); // made before any timing
    bench_run();
    return 0;
}
