// Binds between channels, with a recording destination standing in for the encoder
// and processing group (registered under a module id the stand-in does not use).

#include "bind.h"
#include "fault_inject.h"
#include "mpi_test_util.h"
#include "test_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The recording destination: device 0 with channels 0 and 1, under this module id.
constexpr MOD_ID_E kSinkModule = RK_ID_VGS;
constexpr RK_S32 kSinkDev = 0;
constexpr RK_S32 kSinkChnCount = 2;
// The camera pipe and channel that every bind here starts from.
constexpr RK_S32 kVipipe = 0;
constexpr RK_S32 kViChn = 1;

// What the recording destination received, per channel.
std::mutex g_sink_mutex;
// Indexed by destination channel. sink_push adds to these as frames arrive while the tests read
// them, so every access takes g_sink_mutex.
std::vector<RK_U32> g_received[kSinkChnCount]; // the frames' sequence numbers
std::vector<bool> g_pixels_ok[kSinkChnCount];  // the frame's memory was readable

bool sink_exists(RK_S32 dev, RK_S32 chn)
{
    // This is the bind's existence check: channel 2, or any other device, is refused.
    return dev == kSinkDev && chn >= 0 && chn < kSinkChnCount;
}

void sink_push(RK_S32, RK_S32 chn, const VIDEO_FRAME_INFO_S &frame)
{
    // The virtual address is looked up before the lock is taken, so the lock covers only the two
    // pushes.
    const void *addr = RK_MPI_MB_Handle2VirAddr(frame.stVFrame.pMbBlk);
    std::lock_guard<std::mutex> lock(g_sink_mutex);
    g_received[chn].push_back(frame.stVFrame.u32TimeRef);
    g_pixels_ok[chn].push_back(addr != nullptr);
}

size_t received(RK_S32 chn)
{
    std::lock_guard<std::mutex> lock(g_sink_mutex);
    return g_received[chn].size();
}

::testing::AssertionResult wait_received(RK_S32 chn, size_t count)
{
    // Polls until the channel has at least `count` frames. On timeout the message gives the count
    // that was actually reached.
    return test_wait::until([&] { return received(chn) >= count; },
                            [&] {
                                return std::to_string(received(chn)) + " frames received on " +
                                       std::to_string(chn) + ", not " + std::to_string(count);
                            });
}

MPP_CHN_S vi_chn()
{
    return MPP_CHN_S{RK_ID_VI, kVipipe, kViChn};
}

MPP_CHN_S sink_chn(RK_S32 chn)
{
    return MPP_CHN_S{kSinkModule, kSinkDev, chn};
}

class Bind : public MediaFrameworkTest {
  protected:
    void SetUp() override
    {
        // The sink is registered for each test, and the records are cleared so that no frames from
        // an earlier test are counted.
        ASSERT_NO_FATAL_FAILURE(MediaFrameworkTest::SetUp());
        bind_register(kSinkModule, BindEnd{sink_exists, sink_push});
        std::lock_guard<std::mutex> lock(g_sink_mutex);
        for (RK_S32 chn = 0; chn < kSinkChnCount; ++chn) {
            g_received[chn].clear();
            g_pixels_ok[chn].clear();
        }
    }
    void bring_up_camera()
    {
        ASSERT_EQ(test_vi_bring_up(kVipipe, kViChn, test_vi_attr(640, 480, 2)), RK_SUCCESS);
    }
};

TEST_F(Bind, RefusesNullFrameworkDownUnknownChannelsAndWrongEnds)
{
    const MPP_CHN_S vi = vi_chn(), sink = sink_chn(0);
    // Null channels come first. Then a camera channel that is not enabled, or a sink channel that
    // does not exist, is an illegal parameter; a reversed pair or the video output is not
    // supported; and unbinding a pair that was never bound is unexist.
    EXPECT_EQ(RK_MPI_SYS_Bind(nullptr, &sink), RK_ERR_SYS_NULL_PTR);
    EXPECT_EQ(RK_MPI_SYS_Bind(&vi, nullptr), RK_ERR_SYS_NULL_PTR);
    // The camera channel is not enabled yet.
    EXPECT_EQ(RK_MPI_SYS_Bind(&vi, &sink), RK_ERR_SYS_ILLEGAL_PARAM);
    bring_up_camera();
    const MPP_CHN_S missing_sink = sink_chn(kSinkChnCount);
    EXPECT_EQ(RK_MPI_SYS_Bind(&vi, &missing_sink), RK_ERR_SYS_ILLEGAL_PARAM);
    // A camera input takes no pictures, and the video output is no bind end.
    EXPECT_EQ(RK_MPI_SYS_Bind(&sink, &vi), RK_ERR_SYS_NOT_SUPPORT);
    const MPP_CHN_S vo{RK_ID_VO, 0, 0};
    EXPECT_EQ(RK_MPI_SYS_Bind(&vi, &vo), RK_ERR_SYS_NOT_SUPPORT);
    EXPECT_EQ(RK_MPI_SYS_UnBind(&vi, &sink), RK_ERR_SYS_UNEXIST);

    fault_inject("RK_MPI_SYS_Bind", 0x1234);
    // The injected code comes back as Bind's result. After exit, Bind and UnBind both report not
    // ready.
    EXPECT_EQ(RK_MPI_SYS_Bind(&vi, &sink), 0x1234);
    RK_MPI_SYS_Exit();
    EXPECT_EQ(RK_MPI_SYS_Bind(&vi, &sink), RK_ERR_SYS_NOTREADY);
    EXPECT_EQ(RK_MPI_SYS_UnBind(&vi, &sink), RK_ERR_SYS_NOTREADY);
}

TEST_F(Bind, EveryCameraFrameReachesEachBoundDestinationInOrder)
{
    bring_up_camera();
    const MPP_CHN_S vi = vi_chn(), first = sink_chn(0), second = sink_chn(1);
    ASSERT_EQ(RK_MPI_SYS_Bind(&vi, &first), RK_SUCCESS);
    ASSERT_EQ(RK_MPI_SYS_Bind(&vi, &second), RK_SUCCESS);
    // Both destinations get frames. Consecutive sequence numbers, such as 7, 8, 9, mean that none
    // were dropped or reordered on either of them.
    ASSERT_TRUE(wait_received(0, 5));
    ASSERT_TRUE(wait_received(1, 5));
    std::lock_guard<std::mutex> lock(g_sink_mutex);
    for (RK_S32 chn = 0; chn < kSinkChnCount; ++chn) {
        SCOPED_TRACE(chn);
        for (size_t i = 1; i < g_received[chn].size(); ++i)
            EXPECT_EQ(g_received[chn][i], g_received[chn][i - 1] + 1);
        for (bool ok : g_pixels_ok[chn])
            EXPECT_TRUE(ok);
    }
}

TEST_F(Bind, ADestinationHasOneSource)
{
    bring_up_camera();
    ASSERT_EQ(test_vi_bring_up(1, kViChn, test_vi_attr(640, 480, 2)), RK_SUCCESS);
    const MPP_CHN_S vi = vi_chn(), other_vi{RK_ID_VI, 1, kViChn}, sink = sink_chn(0);
    ASSERT_EQ(RK_MPI_SYS_Bind(&vi, &sink), RK_SUCCESS);
    // A second source for the same destination, or the same bind done twice, is exist. Unbinding
    // with the wrong source is unexist, and once the pair is unbound the other source may bind.
    EXPECT_EQ(RK_MPI_SYS_Bind(&other_vi, &sink), RK_ERR_SYS_EXIST);
    EXPECT_EQ(RK_MPI_SYS_Bind(&vi, &sink), RK_ERR_SYS_EXIST);
    EXPECT_EQ(RK_MPI_SYS_UnBind(&other_vi, &sink), RK_ERR_SYS_UNEXIST);
    ASSERT_EQ(RK_MPI_SYS_UnBind(&vi, &sink), RK_SUCCESS);
    EXPECT_EQ(RK_MPI_SYS_Bind(&other_vi, &sink), RK_SUCCESS);
}

TEST_F(Bind, NoFrameArrivesOnceUnbindHasReturned)
{
    bring_up_camera();
    const MPP_CHN_S vi = vi_chn(), sink = sink_chn(0);
    ASSERT_EQ(RK_MPI_SYS_Bind(&vi, &sink), RK_SUCCESS);
    ASSERT_TRUE(wait_received(0, 2));
    ASSERT_EQ(RK_MPI_SYS_UnBind(&vi, &sink), RK_SUCCESS);
    // The count is taken right after unbind returns. 200 ms spans several frames, and the count
    // must not move.
    const size_t at_unbind = received(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // several frame periods
    EXPECT_EQ(received(0), at_unbind);
    // The user still gets the camera's frames.
    VIDEO_FRAME_INFO_S frame{};
    ASSERT_EQ(RK_MPI_VI_GetChnFrame(kVipipe, kViChn, &frame, test_wait::kDeadlineMs), RK_SUCCESS);
    EXPECT_EQ(RK_MPI_VI_ReleaseChnFrame(kVipipe, kViChn, &frame), RK_SUCCESS);
}

TEST_F(Bind, FrameworkExitEndsEveryBind)
{
    bring_up_camera();
    const MPP_CHN_S vi = vi_chn(), sink = sink_chn(0);
    ASSERT_EQ(RK_MPI_SYS_Bind(&vi, &sink), RK_SUCCESS);
    // Exit and a fresh init leave no bind behind, even once the camera is brought up again: UnBind
    // finds nothing and no frames arrive.
    ASSERT_EQ(RK_MPI_SYS_Exit(), RK_SUCCESS);
    ASSERT_EQ(RK_MPI_SYS_Init(), RK_SUCCESS);
    bring_up_camera();
    EXPECT_EQ(RK_MPI_SYS_UnBind(&vi, &sink), RK_ERR_SYS_UNEXIST);
    const size_t before = received(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(received(0), before);
}

TEST_F(Bind, DisablingABoundCameraWhileFramesFlowNeitherHangsNorRaces)
{
    const MPP_CHN_S vi = vi_chn(), sink = sink_chn(0);
    // Five rounds. An unbind on another thread races with disabling the camera, and each round
    // must finish without hanging. The result of the unbind after join is ignored; the next unbind
    // must then find nothing. DisableDev lets the next round bring the camera up again.
    for (int round = 0; round < 5; ++round) {
        bring_up_camera();
        ASSERT_EQ(RK_MPI_SYS_Bind(&vi, &sink), RK_SUCCESS);
        // This waits for one frame more than the count so far, because received(0) carries over
        // from round to round and is cleared only in SetUp.
        ASSERT_TRUE(wait_received(0, received(0) + 1));
        std::thread unbinder([&] { RK_MPI_SYS_UnBind(&vi, &sink); });
        EXPECT_EQ(RK_MPI_VI_DisableChn(kVipipe, kViChn), RK_SUCCESS);
        unbinder.join();
        RK_MPI_SYS_UnBind(&vi, &sink); // whichever ran first, the pair is gone now
        EXPECT_EQ(RK_MPI_SYS_UnBind(&vi, &sink), RK_ERR_SYS_UNEXIST);
        EXPECT_EQ(RK_MPI_VI_DisableDev(kVipipe), RK_SUCCESS);
    }
}

} // namespace
