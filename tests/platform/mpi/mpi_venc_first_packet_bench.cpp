// How long the streaming pipe's encoder channel takes to its first packet. Each round
// does what the pipe does: camera 0 at 1080p running, encoder channel 0 made as the
// pipe makes it (H.264 High, CBR 1024 kbit/s, GOP 60, two stream buffers, frame-rate
// control 25 to 25), StartRecvFrame, the bind, then GetStream with the stream thread's
// 3000 ms wait; a round whose packet does not come within it is one whose stream would
// have ended before it began. The time of a round is from StartRecvFrame's call to
// the first packet; the counters give the call itself and the wait of the first
// GetStream, and whether it timed out. The rounds are the repetitions (medians, and
// the worst round as "max").

#include "bench_args.h"
#include "mpi_test_util.h"
#include "mpi_venc_testing.h"
#include "venc_pipe_attr.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

constexpr VI_PIPE kPipe = 0;
constexpr VI_CHN kViChn = 0;
constexpr VENC_CHN kChn = 0;
constexpr RK_U32 kWidth = 1920;
constexpr RK_U32 kHeight = 1080;
constexpr RK_S32 kStreamThreadWaitMs = 3000;
constexpr RK_S32 kPipeRate = 25;

double ms_between(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// One round of the pipe's start; false (with the reason in the state) when a call failed.
bool first_packet(benchmark::State &state)
{
    const MPP_CHN_S src{RK_ID_VI, kPipe, kViChn}, dest{RK_ID_VENC, 0, kChn};
    const VENC_CHN_ATTR_S attr = venc_pipe_attr(kWidth, kHeight);
    VENC_CHN_PARAM_S param{};
    param.stFrameRate = VENC_FRAME_RATE_S{RK_TRUE, kPipeRate, 1, kPipeRate, 1};
    const VENC_RECV_PIC_PARAM_S recv{-1};
    if (test_vi_bring_up(kPipe, kViChn, test_vi_attr(kWidth, kHeight, 3)) != RK_SUCCESS ||
        RK_MPI_VENC_CreateChn(kChn, &attr) != RK_SUCCESS ||
        RK_MPI_VENC_SetChnParam(kChn, &param) != RK_SUCCESS) {
        state.SkipWithError("the camera or the channel could not be made");
        return false;
    }
    const Clock::time_point started = Clock::now();
    const RK_S32 recv_code = RK_MPI_VENC_StartRecvFrame(kChn, &recv);
    const Clock::time_point returned = Clock::now();
    const RK_S32 bind_code = RK_MPI_SYS_Bind(&src, &dest);
    VENC_PACK_S pack{};
    VENC_STREAM_S stream{};
    stream.pstPack = &pack;
    const Clock::time_point asked = Clock::now();
    const RK_S32 got = RK_MPI_VENC_GetStream(kChn, &stream, kStreamThreadWaitMs);
    const Clock::time_point came = Clock::now();
    if (got == RK_SUCCESS)
        RK_MPI_VENC_ReleaseStream(kChn, &stream);
    VencCounters counters;
    mpi_test_venc_counters(kChn, &counters);
    RK_MPI_VENC_StopRecvFrame(kChn);
    RK_MPI_SYS_UnBind(&src, &dest);
    RK_MPI_VENC_DestroyChn(kChn);
    RK_MPI_VI_DisableChn(kPipe, kViChn);
    RK_MPI_VI_DisableDev(kPipe);
    if (recv_code != RK_SUCCESS || bind_code != RK_SUCCESS) {
        state.SkipWithError("StartRecvFrame or the bind failed");
        return false;
    }
    state.SetIterationTime(ms_between(started, came) / 1000);
    state.counters["start_recv_ms"] = ms_between(started, returned);
    state.counters["get_stream_ms"] = ms_between(asked, came);
    state.counters["timed_out"] = got == RK_SUCCESS ? 0 : 1;
    state.counters["codec_opens"] = counters.encoder_opens;
    return true;
}

void BM_PipeChannelToItsFirstPacket(benchmark::State &state)
{
    if (test_framework_start() != RK_SUCCESS) {
        state.SkipWithError("the media framework did not start");
        return;
    }
    for (auto _ : state)
        if (!first_packet(state))
            break;
    test_framework_stop();
}
BENCHMARK(BM_PipeChannelToItsFirstPacket)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->ComputeStatistics("max", [](const std::vector<double> &v) {
        return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
    });

} // namespace

int main(int argc, char **argv)
{
    bench_initialize(
        argc, argv, {"--benchmark_repetitions=10"},
        "usage: mpi_venc_first_packet_bench [benchmark flags]\n"
        "\n"
        "Starts the streaming pipe's encoder channel on the running 1080p camera, as the\n"
        "pipe does, 10 rounds by default (--benchmark_repetitions=N for more), and times\n"
        "each from StartRecvFrame to the first packet (the counters: StartRecvFrame\n"
        "itself, the first GetStream's wait, and whether it passed the stream thread's\n"
        "3000 ms). Prints each round, the medians and the worst round.\n\n");
    bench_run();
    return 0;
}
