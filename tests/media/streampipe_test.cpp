// The streaming pipe on the stand-ins, with a recording RTSP session in place of
// livecast: set-up values, stop, time-out, failures and the bounded wait.

#include "alloc_failure.h"
#include "fault_inject.h"
#include "linkage.h"
#include "linkage_stream.h"
#include "livecast_fake.h"
#include "media_framework.h"
#include "mpi_testing.h"
#include "mpi_venc_testing.h"
#include "output_capture.h"
#include "pipe_run.h"
#include "streamcast.h"
#include "test_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

// Thread creation failure on demand (the test links with --wrap=pthread_create beside
// the allocation failures of alloc_failure.h; everything else passes straight through).
static std::atomic<bool> g_fail_next_thread{false};
extern "C" int __real_pthread_create(pthread_t *thread, const pthread_attr_t *attr,
                                     void *(*fn)(void *), void *arg);
extern "C" int __wrap_pthread_create(pthread_t *thread, const pthread_attr_t *attr,
                                     void *(*fn)(void *), void *arg);
extern "C" int __wrap_pthread_create(pthread_t *thread, const pthread_attr_t *attr,
                                     void *(*fn)(void *), void *arg)
{
    return g_fail_next_thread.exchange(false) ? EAGAIN
                                              : __real_pthread_create(thread, attr, fn, arg);
}

namespace {

class StreamingPipe : public MediaFrameworkTest {
  protected:
    void SetUp() override
    {
        free(ctx); // every test starts as a fresh process does
        ctx = nullptr;
        fake_livecast_reset();
        MediaFrameworkTest::SetUp();
    }

    // rockit_pipe_rtsp_start(0) on a thread of its own.
    void start() { pipe_.start(); }
    // The same, until it has sent `packets` packets (started again when it ended by
    // itself before its first; the recording session then forgets that run).
    ::testing::AssertionResult start_sending(size_t packets)
    {
        return pipe_.start_until([packets] { return fake_livecast_count() >= packets; },
                                 fake_livecast_reset);
    }
    // Its result once it has returned, or PipeRun::kNoResult when it did not in time.
    int result() { return pipe_.result(); }

    PipeRun pipe_;
};

TEST_F(StreamingPipe, StopEndsTheStreamAfterOneMorePacketWithAFullTeardown)
{
    OutputCapture capture;
    ASSERT_TRUE(start_sending(3));
    // The channel as the pipe configured it, while it streams.
    VencSettings s;
    ASSERT_TRUE(mpi_test_venc_settings(0, &s));
    EXPECT_EQ(s.attr.stVencAttr.u32PicWidth, 1920u);
    EXPECT_EQ(s.attr.stRcAttr.stH264Cbr.u32BitRate, 1024u);
    fake_livecast_gate(false);
    ASSERT_TRUE(fake_livecast_wait_blocked());
    const size_t in_hand = fake_livecast_count();
    rockit_pipe_rtsp_stop();
    fake_livecast_gate(true);
    EXPECT_EQ(result(), 0);
    const std::string out = capture.end().out;
    EXPECT_EQ(fake_livecast_count(), in_hand);
    EXPECT_EQ(occurrences(out, "venc exit!"), 1);
    // Torn down: the RTSP server, the encoder channel and the camera channel are gone,
    // the camera device stays enabled.
    EXPECT_FALSE(fake_livecast_up());
    EXPECT_EQ(fake_livecast_deinits(), 1);
    EXPECT_EQ(RK_MPI_VENC_DestroyChn(0), RK_ERR_VENC_UNEXIST);
    VIDEO_FRAME_INFO_S frame{};
    EXPECT_NE(RK_MPI_VI_GetChnFrame(0, 0, &frame, 0), RK_SUCCESS);
    EXPECT_EQ(RK_MPI_VI_GetDevIsEnable(0), RK_SUCCESS);
    const MPP_CHN_S src{RK_ID_VI, 0, 0}, dest{RK_ID_VENC, 0, 0};
    EXPECT_EQ(RK_MPI_SYS_UnBind(&src, &dest), RK_ERR_SYS_UNEXIST);
    // As the first media operation it made the record, zero outside its own contexts.
    ASSERT_NE(ctx, nullptr);
    const ROCKIT_CTX_S zero{};
    EXPECT_EQ(memcmp(&ctx->vi[1], &zero.vi[1], sizeof(zero.vi[1]) * 2), 0);
    EXPECT_EQ(memcmp(&ctx->venc[1], &zero.venc[1], sizeof(zero.venc[1]) * 2), 0);
    EXPECT_EQ(memcmp(&ctx->vo, &zero.vo, sizeof(zero.vo)), 0);
    EXPECT_EQ(memcmp(&ctx->vpss, &zero.vpss, sizeof(zero.vpss)), 0);
}

// A stream that ends by itself before its first packet (on a loaded machine the
// encoder's first picture can come after the stream thread's 3000 ms wait; here its
// first get fails) is over after a full teardown, and the next start on the same
// record streams: what the tests that need a flowing stream rely on.
TEST_F(StreamingPipe, AStreamThatEndedBeforeItsFirstPacketStreamsWhenStartedAgain)
{
    fault_inject("RK_MPI_VENC_GetStream", RK_ERR_VENC_BUF_EMPTY);
    OutputCapture capture;
    ASSERT_TRUE(start_sending(3));
    rockit_pipe_rtsp_stop();
    EXPECT_EQ(result(), 0);
    const std::string out = capture.end().out;
    EXPECT_EQ(fault_pending(), 0u) << "the first get did not fail";
    // The failed get ended the first run; a loaded machine can end more runs the same
    // way before one flows. Each ended run timed out once and left its thread once.
    const int ended = pipe_.ended_early();
    EXPECT_GE(ended, 1);
    EXPECT_EQ(occurrences(out, "Not get stream, timeout!"), ended);
    EXPECT_EQ(occurrences(out, "venc exit!"), 1);
    EXPECT_EQ(occurrences(out, "streamcast_get_stream out"), ended + 1);
    EXPECT_EQ(fake_livecast_deinits(), 1) << "the second run's teardown";
}

TEST_F(StreamingPipe, WritesItsValuesIntoContextsZeroOnly)
{
    // The display path first: its contexts stay as they are.
    ASSERT_EQ(rockit_pipe_get_video(1), 0);
    const VI_CTX_S display_vi = ctx->vi[1];
    ASSERT_TRUE(start_sending(1));
    rockit_pipe_rtsp_stop();
    ASSERT_EQ(result(), 0);
    EXPECT_EQ(memcmp(&ctx->vi[1], &display_vi, sizeof(display_vi)), 0);
    const VI_CTX_S &vi = ctx->vi[0];
    EXPECT_EQ(vi.dev_id, 0);
    EXPECT_EQ(vi.pipe_id, 0);
    EXPECT_EQ(vi.chn_id, 0);
    EXPECT_STREQ(vi.chn_attr.stIspOpt.aEntityName, "rkisp_mainpath");
    EXPECT_EQ(vi.chn_attr.stSize.u32Width, 1920u);
    EXPECT_EQ(vi.chn_attr.stSize.u32Height, 1080u);
    EXPECT_EQ(vi.chn_attr.stIspOpt.u32BufCount, 2u);
    const VENC_CTX_S &venc = ctx->venc[0];
    EXPECT_EQ(venc.chn_id, 0);
    EXPECT_EQ(venc.codec, 8u);
    EXPECT_EQ(venc.width, 1920u);
    EXPECT_EQ(venc.height, 1080u);
    EXPECT_EQ(venc.vir_width, 1920u);
    EXPECT_EQ(venc.vir_height, 1080u);
    EXPECT_EQ(venc.rc_mode, 1u);
    EXPECT_EQ(venc.bitrate, 1024u);
    EXPECT_EQ(venc.gop, 60u);
    EXPECT_EQ(venc.gop_mode, 1u);
    EXPECT_EQ(venc.qp, 0u);
    EXPECT_EQ(venc.rtsp, 1);
    EXPECT_EQ(venc.thread_fn, &streamcast_get_stream);
    EXPECT_EQ(venc.out_dir, nullptr);
    EXPECT_EQ(venc.buf_size, 3110400u);
    EXPECT_EQ(venc.recv_num, -1);
    EXPECT_EQ(venc.loop_count, -1) << "as the stop left it";
}

// A stop from another thread while the start sets the stream up, with nothing else
// ordering the two: whatever the moment, they meet only in words that both read and
// write atomically (the ThreadSanitizer build reports any other meeting). First on a
// fresh record, then on the record that run left behind, which the start clears.
TEST_F(StreamingPipe, StopFromAnotherThreadMeetsTheStartOnlyInAtomicWords)
{
    for (const char *record : {"fresh record", "record left by the last run"}) {
        SCOPED_TRACE(record);
        std::atomic<bool> returned{false};
        std::thread stopper([&returned] {
            // Relaxed: the flag only ends the loop, it must not order anything.
            while (!returned.load(std::memory_order_relaxed)) {
                rockit_pipe_rtsp_stop();
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        });
        const int ret = rockit_pipe_rtsp_start(0);
        returned.store(true, std::memory_order_relaxed);
        stopper.join();
        EXPECT_EQ(ret, 0);
        EXPECT_EQ(fake_livecast_deinits(), 1);
        fake_livecast_reset();
    }
}

TEST_F(StreamingPipe, AChannelThatReceivesNothingEndsThreeSecondsAfterTheFirstGet)
{
    fault_inject("RK_MPI_VENC_StartRecvFrame", 0x77);
    OutputCapture capture;
    const auto started = std::chrono::steady_clock::now();
    start();
    EXPECT_EQ(result(), 0);
    const auto took = std::chrono::steady_clock::now() - started;
    const std::string out = capture.end().out;
    EXPECT_GE(took, std::chrono::milliseconds(3000));
    EXPECT_EQ(occurrences(out, "Not get stream, timeout!"), 1);
    EXPECT_EQ(fake_livecast_count(), 0u);
    EXPECT_EQ(fake_livecast_deinits(), 1);
}

TEST_F(StreamingPipe, AFailingBindReturnsItsCodeWithTheRtspServerStillUp)
{
    const RK_S32 code = RK_ERR_SYS_ILLEGAL_PARAM;
    fault_inject("RK_MPI_SYS_Bind", code);
    OutputCapture capture;
    start();
    EXPECT_EQ(result(), code);
    const std::string out = capture.end().out;
    const std::string dec = std::to_string(code);
    EXPECT_EQ(occurrences(out, "bind 0 channel vi and venc failed"), 1);
    EXPECT_EQ(occurrences(out, "bind vi venc failed: " + dec), 1);
    EXPECT_EQ(occurrences(out, "rockit_pipe0_create failed: " + dec + "!"), 1);
    EXPECT_TRUE(fake_livecast_up());
    EXPECT_EQ(fake_livecast_deinits(), 0);
    EXPECT_EQ(ctx->venc[0].thread_id, 0u) << "no stream thread";
    VencSettings s;
    EXPECT_TRUE(mpi_test_venc_settings(0, &s)) << "the encoder channel stays";
}

TEST_F(StreamingPipe, AStreamThreadThatNeverStartedIsNotWaitedFor)
{
    g_fail_next_thread.store(true);
    OutputCapture capture;
    start();
    EXPECT_EQ(result(), 0) << "the teardown went on at once";
    const std::string out = capture.end().out;
    EXPECT_FALSE(g_fail_next_thread.load());
    EXPECT_EQ(occurrences(out, "create venc chn 0 stream thread failed"), 1);
    EXPECT_EQ(ctx->venc[0].thread_id, 0u);
    EXPECT_FALSE(fake_livecast_up());
    EXPECT_EQ(RK_MPI_VENC_DestroyChn(0), RK_ERR_VENC_UNEXIST);
}

TEST_F(StreamingPipe, StopBeforeAnyContextDoesNothing)
{
    ASSERT_EQ(ctx, nullptr);
    rockit_pipe_rtsp_stop();
    EXPECT_EQ(ctx, nullptr);
}

TEST_F(StreamingPipe, ARecordThatCannotBeAllocatedReturnsMinusOne)
{
    OutputCapture capture;
    g_fail_next_malloc.store(true);
    const int ret = rockit_pipe_rtsp_start(0);
    const std::string out = capture.end().out;
    EXPECT_EQ(ret, -1);
    EXPECT_EQ(ctx, nullptr);
    EXPECT_EQ(occurrences(out, "malloc ROCKIT_CTX_S memory failed"), 1);
    EXPECT_EQ(fake_livecast_inits(), 0);
}

} // namespace
