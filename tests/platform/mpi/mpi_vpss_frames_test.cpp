// Processing groups of the media framework stand-in: the frames each channel makes,
// its queue, frame-rate control, the backup frame, binds and shutdown.

#include "bind.h"
#include "fault_inject.h"
#include "mpi_test_util.h"
#include "mpi_testing.h"
#include "mpi_vpss_test_util.h"
#include "mpi_vpss_testing.h"
#include "test_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

constexpr VPSS_GRP kGrp = 2;
// A second group, used where one group's channel feeds another group's input.
constexpr VPSS_GRP kNextGrp = 5;

// A colour with three different components, so that every byte order shows, and its
// BT.601 limited-range YUV.
constexpr int kRed = 200, kGreen = 100, kBlue = 40;
constexpr RK_U8 kY = 122, kU = 87, kV = 176;

// A recording destination for the groups' channels, registered under a module id the
// stand-in does not use. While `blocked`, its push waits: a slow consumer that keeps
// the group's worker busy.
constexpr MOD_ID_E kSinkModule = RK_ID_VGS;
// Guards the four sink globals below; tests read g_sink_frames only while holding it, because
// workers push from their own threads.
std::mutex g_sink_mutex;
std::condition_variable g_sink_cv;
// Copies of each delivered frame's VIDEO_FRAME_S, indexed by the sink channel the source channel
// is bound to, in the order the pushes finished.
std::vector<VIDEO_FRAME_S> g_sink_frames[VPSS_MAX_CHN_NUM];
bool g_sink_blocked = false;
// Number of pushes now inside sink_push, blocked or not. It rises before the wait, so a test that
// sees 1 knows a worker has reached the sink with a frame.
int g_sink_waiting = 0;

// Accepts only device 0 and channels 0 to VPSS_MAX_CHN_NUM - 1; this also keeps sink_push's index
// inside g_sink_frames.
bool sink_exists(RK_S32 dev, RK_S32 chn)
{
    return dev == 0 && chn >= 0 && chn < VPSS_MAX_CHN_NUM;
}

// The notify before the wait is what lets sink_wait see g_sink_waiting change while the push is
// still held up. The second notify wakes tests waiting on a frame count.
void sink_push(RK_S32, RK_S32 chn, const VIDEO_FRAME_INFO_S &frame)
{
    std::unique_lock<std::mutex> lock(g_sink_mutex);
    ++g_sink_waiting;
    g_sink_cv.notify_all();
    g_sink_cv.wait(lock, [] { return !g_sink_blocked; });
    --g_sink_waiting;
    g_sink_frames[chn].push_back(frame.stVFrame);
    g_sink_cv.notify_all();
}

// Device 0, so that sink_exists accepts it.
MPP_CHN_S sink_chn(RK_S32 chn)
{
    return MPP_CHN_S{kSinkModule, 0, chn};
}

// Waits, up to the tests' deadline, until `ready` holds for the sink.
template <typename Ready> bool sink_wait(Ready ready)
{
    std::unique_lock<std::mutex> lock(g_sink_mutex);
    // The predicate runs under g_sink_mutex, so it may read the sink globals directly. The result
    // is the predicate's last value, false if the deadline passed first.
    return g_sink_cv.wait_for(lock, test_wait::kDeadline, ready);
}

// The notify makes any push waiting in sink_push recheck the flag at once.
void sink_block(bool blocked)
{
    std::lock_guard<std::mutex> lock(g_sink_mutex);
    g_sink_blocked = blocked;
    g_sink_cv.notify_all();
}

// Serves both as a bind source (a group's output channel) and as a bind destination (a group's
// input, given as channel 0).
MPP_CHN_S vpss_chn(VPSS_GRP grp, VPSS_CHN chn)
{
    return MPP_CHN_S{RK_ID_VPSS, grp, chn};
}

class VpssFrames : public MediaFrameworkTest {
  protected:
    // If the base SetUp fails, the assertion returns before the sink is registered. The sink is
    // registered again for each test, and its frames and flag are reset under the lock, because
    // they are globals that outlive a test.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MediaFrameworkTest::SetUp());
        bind_register(kSinkModule, BindEnd{sink_exists, sink_push});
        std::lock_guard<std::mutex> lock(g_sink_mutex);
        for (auto &frames : g_sink_frames)
            frames.clear();
        g_sink_blocked = false;
        // Baseline of allocated blocks, taken after the base SetUp; tests that end with everything
        // down compare against it.
        blocks_ = mpi_test_block_count();
    }
    void TearDown() override
    {
        // Unblocking comes first: a worker waiting in sink_push could otherwise keep the base
        // teardown's shutdown from finishing.
        sink_block(false);
        MediaFrameworkTest::TearDown();
        EXPECT_EQ(mpi_test_vpss_workers_running(), 0);
        EXPECT_EQ(mpi_test_vpss_groups_alive(), 0);
    }
    // Set in SetUp; read by tests that must end with no more blocks than they started with.
    size_t blocks_ = 0;
};

// One RGB output format and where each colour byte sits inside a pixel.
struct FormatCase {
    PIXEL_FORMAT_E format;
    int bytes_per_pixel;
    int r, g, b, a; // byte offsets in a pixel, a = -1 for none
};

class VpssFormats : public VpssFrames, public ::testing::WithParamInterface<FormatCase> {};

// A 128x64 picture scaled to 64x32 must come out in the case's format, with each colour byte at
// the case's offset, within 4 of the source colour to allow for conversion rounding.
TEST_P(VpssFormats, EachRgbFormatHasItsBytesInItsOwnOrder)
{
    const FormatCase &c = GetParam();
    const TestPicture picture(128, 64, kY, kU, kV);
    VPSS_CHN_ATTR_S attr = test_vpss_chn_attr(64, 32, 1);
    attr.enPixelFormat = c.format;
    ASSERT_EQ(test_vpss_up(kGrp, test_vpss_grp_attr(1920, 1080), {attr}), RK_SUCCESS);
    ASSERT_EQ(picture.send(kGrp, 0), RK_SUCCESS);
    VIDEO_FRAME_INFO_S frame{};
    ASSERT_EQ(RK_MPI_VPSS_GetChnFrame(kGrp, 0, &frame, test_wait::kDeadlineMs), RK_SUCCESS);
    const VIDEO_FRAME_S &f = frame.stVFrame;
    EXPECT_EQ(f.enPixelFormat, c.format);
    EXPECT_EQ(f.u32Width, 64u);
    EXPECT_EQ(f.u32Height, 32u);
    EXPECT_EQ(f.u32VirWidth, 64u);
    // For example, RGB888 needs at least 64 * 32 * 3 = 6144 bytes.
    ASSERT_GE(RK_MPI_MB_GetSize(f.pMbBlk), 64u * 32 * c.bytes_per_pixel);
    const auto *pixels = static_cast<const RK_U8 *>(RK_MPI_MB_Handle2VirAddr(f.pMbBlk));
    ASSERT_NE(pixels, nullptr);
    // The pixels checked are the first one, one in the middle (row 16, column 31) and the last one
    // (index 2047).
    for (int at : {0, 64 * 16 + 31, 64 * 32 - 1}) {
        SCOPED_TRACE(at);
        const RK_U8 *px = pixels + at * c.bytes_per_pixel;
        EXPECT_NEAR(px[c.r], kRed, 4);
        EXPECT_NEAR(px[c.g], kGreen, 4);
        EXPECT_NEAR(px[c.b], kBlue, 4);
        if (c.a >= 0) {
            // An alpha byte, where the format has one, is fully opaque.
            EXPECT_EQ(px[c.a], 255);
        }
    }
    EXPECT_EQ(RK_MPI_VPSS_ReleaseChnFrame(kGrp, 0, &frame), RK_SUCCESS);
}

// Names say the order in memory.
INSTANTIATE_TEST_SUITE_P(AllRgb, VpssFormats,
                         ::testing::Values(FormatCase{RK_FMT_RGB888, 3, 0, 1, 2, -1},
                                           FormatCase{RK_FMT_BGR888, 3, 2, 1, 0, -1},
                                           FormatCase{RK_FMT_BGRA8888, 4, 2, 1, 0, 3},
                                           FormatCase{RK_FMT_RGBA8888, 4, 0, 1, 2, 3},
                                           FormatCase{RK_FMT_ARGB8888, 4, 1, 2, 3, 0},
                                           FormatCase{RK_FMT_ABGR8888, 4, 3, 2, 1, 0}));

// A channel given width and height 0 takes the size of each input picture. The order small, large,
// small shows that it follows a shrink as well as a growth.
TEST_F(VpssFrames, AChannelWithoutSizeKeepsTheInputsAndFollowsItsChanges)
{
    ASSERT_EQ(test_vpss_up(kGrp, test_vpss_grp_attr(1920, 1080), {test_vpss_chn_attr(0, 0, 2)}),
              RK_SUCCESS);
    const TestPicture small(320, 180, kY, kU, kV), large(1280, 720, 16, 128, 128);
    for (const auto &[picture, width] :
         {std::pair<const TestPicture *, RK_U32>{&small, 320}, {&large, 1280}, {&small, 320}}) {
        SCOPED_TRACE(width);
        // The width doubles as the sequence number, so the frame's time reference must equal it
        // and its PTS must be 1000 times it.
        ASSERT_EQ(picture->send(kGrp, width), RK_SUCCESS);
        VIDEO_FRAME_INFO_S frame{};
        ASSERT_EQ(RK_MPI_VPSS_GetChnFrame(kGrp, 0, &frame, test_wait::kDeadlineMs), RK_SUCCESS);
        EXPECT_EQ(frame.stVFrame.u32Width, width);
        EXPECT_EQ(frame.stVFrame.u32TimeRef, width);
        EXPECT_EQ(frame.stVFrame.u64PTS, 1000u * width);
        // Room for a 16:9 YUV 4:2:0 picture: for 320 that is 320 * 180 * 3 / 2 = 86400 bytes.
        EXPECT_GE(RK_MPI_MB_GetSize(frame.stVFrame.pMbBlk), width * width * 9 / 16 * 3 / 2);
        EXPECT_EQ(RK_MPI_VPSS_ReleaseChnFrame(kGrp, 0, &frame), RK_SUCCESS);
    }
}

// Channel 0 was set up with 2, so of five pictures that nobody takes, only the newest two (3 and
// 4) are still queued.
TEST_F(VpssFrames, FramesNotTakenGiveWayToNewerOnes)
{
    // Channel 1 takes every frame, so it shows when the worker is through.
    ASSERT_EQ(test_vpss_up(kGrp, test_vpss_grp_attr(1920, 1080),
                           {test_vpss_chn_attr(64, 64, 2), test_vpss_chn_attr(32, 32, 16)}),
              RK_SUCCESS);
    const TestPicture picture(128, 128, kY, kU, kV);
    for (RK_U32 seq = 0; seq < 5; ++seq)
        ASSERT_EQ(picture.send(kGrp, seq), RK_SUCCESS);
    // Waits until channel 1 gives out frame 4, which means the worker has handled all five
    // pictures.
    ASSERT_TRUE(test_vpss_drain_until(kGrp, 1, 4));
    EXPECT_EQ(test_vpss_take_queued(kGrp, 0), (std::vector<RK_U32>{3, 4}));
}

// Channel 0 has a single buffer. While the user holds frame 0, pictures 1 and 2 find no free
// buffer and are lost rather than queued.
TEST_F(VpssFrames, NewFramesAreLostWhileTheUserHoldsEveryBuffer)
{
    ASSERT_EQ(test_vpss_up(kGrp, test_vpss_grp_attr(1920, 1080),
                           {test_vpss_chn_attr(64, 64, 1), test_vpss_chn_attr(32, 32, 16)}),
              RK_SUCCESS);
    const TestPicture picture(128, 128, kY, kU, kV);
    ASSERT_EQ(picture.send(kGrp, 0), RK_SUCCESS);
    VIDEO_FRAME_INFO_S held{};
    ASSERT_EQ(RK_MPI_VPSS_GetChnFrame(kGrp, 0, &held, test_wait::kDeadlineMs), RK_SUCCESS);
    ASSERT_EQ(picture.send(kGrp, 1), RK_SUCCESS);
    ASSERT_EQ(picture.send(kGrp, 2), RK_SUCCESS);
    ASSERT_TRUE(test_vpss_drain_until(kGrp, 1, 2));
    VIDEO_FRAME_INFO_S frame{};
    // A timeout of 0 returns at once, with BUF_EMPTY, when nothing is queued.
    EXPECT_EQ(RK_MPI_VPSS_GetChnFrame(kGrp, 0, &frame, 0), RK_ERR_VPSS_BUF_EMPTY);
    EXPECT_EQ(held.stVFrame.u32TimeRef, 0u);
    EXPECT_EQ(RK_MPI_VPSS_ReleaseChnFrame(kGrp, 0, &held), RK_SUCCESS);
    // Releasing the same frame a second time is refused while the group lives.
    EXPECT_EQ(RK_MPI_VPSS_ReleaseChnFrame(kGrp, 0, &held), RK_ERR_VPSS_ILLEGAL_PARAM);
    // With the buffer back, the next picture reaches channel 0 again.
    ASSERT_EQ(picture.send(kGrp, 3), RK_SUCCESS);
    ASSERT_EQ(RK_MPI_VPSS_GetChnFrame(kGrp, 0, &frame, test_wait::kDeadlineMs), RK_SUCCESS);
    EXPECT_EQ(frame.stVFrame.u32TimeRef, 3u);
    EXPECT_EQ(RK_MPI_VPSS_ReleaseChnFrame(kGrp, 0, &frame), RK_SUCCESS);
}

// The channel has kBuffers buffers, so all four pictures are queued. Depth only caps how many of
// them the user may hold at once.
TEST_F(VpssFrames, TheUserHoldsNoMoreFramesAtOnceThanTheChannelsDepth)
{
    constexpr RK_U32 kBuffers = 4;
    const struct {
        RK_U32 depth;
        RK_U32 held; // frames the user can hold at once
    } cases[] = {
        {0, 1}, {1, 1}, {2, 2}, {3, 3}, {kBuffers, kBuffers}, {VPSS_MAX_BUF_CNT, kBuffers}};
    const TestPicture picture(64, 64, kY, kU, kV);
    const size_t blocks = mpi_test_block_count();
    for (const auto &c : cases) {
        SCOPED_TRACE("depth " + std::to_string(c.depth));
        VPSS_CHN_ATTR_S deep = test_vpss_chn_attr(32, 32, kBuffers);
        deep.u32Depth = c.depth;
        // Channel 1 takes every frame, so it shows when the worker is through.
        ASSERT_EQ(test_vpss_up(kGrp, test_vpss_grp_attr(1920, 1080),
                               {deep, test_vpss_chn_attr(16, 16, VPSS_MAX_BUF_CNT)}),
                  RK_SUCCESS);
        for (RK_U32 seq = 0; seq < kBuffers; ++seq)
            ASSERT_EQ(picture.send(kGrp, seq), RK_SUCCESS);
        // Channel 1 reaching frame kBuffers - 1 shows that all four pictures have been queued on
        // channel 0.
        ASSERT_TRUE(test_vpss_drain_until(kGrp, 1, kBuffers - 1));
        std::vector<VIDEO_FRAME_INFO_S> held(c.held);
        for (RK_U32 i = 0; i < c.held; ++i) {
            ASSERT_EQ(RK_MPI_VPSS_GetChnFrame(kGrp, 0, &held[i], 0), RK_SUCCESS) << "frame " << i;
            // Frames come out oldest first, so the i-th frame taken has time reference i.
            EXPECT_EQ(held[i].stVFrame.u32TimeRef, i);
        }
        VIDEO_FRAME_INFO_S more{};
        ASSERT_EQ(RK_MPI_VPSS_GetChnFrame(kGrp, 0, &more, 0), RK_ERR_VPSS_BUF_EMPTY)
            << "a frame past the depth, number " << more.stVFrame.u32TimeRef;
        // Waiting 20 ms does not help either: the limit holds until a frame comes back, not just
        // until the queue fills.
        EXPECT_EQ(RK_MPI_VPSS_GetChnFrame(kGrp, 0, &more, 20), RK_ERR_VPSS_BUF_EMPTY);
        // Only when the user holds fewer than kBuffers frames is a queued frame still left to hand
        // to a waiting getter.
        if (c.held < kBuffers) {
            // A getter that waits takes the next frame once one held comes back.
            std::atomic<RK_S32> got{-1};
            std::thread getter(
                [&] { got = RK_MPI_VPSS_GetChnFrame(kGrp, 0, &more, test_wait::kDeadlineMs); });
            // The release must happen only after the getter is blocked; otherwise the test would
            // cover a plain get instead of a wakeup.
            EXPECT_TRUE(test_wait::until([] { return mpi_test_vpss_getters_waiting() == 1; },
                                         [] { return "no getter waiting"; }));
            EXPECT_EQ(RK_MPI_VPSS_ReleaseChnFrame(kGrp, 0, &held[0]), RK_SUCCESS);
            getter.join();
            EXPECT_EQ(got.load(), RK_SUCCESS);
            // The next frame in order: with depth 2, frames 0 and 1 are held, so the getter
            // receives 2.
            EXPECT_EQ(more.stVFrame.u32TimeRef, c.held);
            // The getter's frame takes the released slot, so the final loop releases each frame
            // exactly once.
            held[0] = more;
        }
        for (const VIDEO_FRAME_INFO_S &frame : held)
            EXPECT_EQ(RK_MPI_VPSS_ReleaseChnFrame(kGrp, 0, &frame), RK_SUCCESS);
        // Each case tears its group down so that the next case can create it again, and the block
        // count must be back at its baseline.
        ASSERT_EQ(RK_MPI_VPSS_StopGrp(kGrp), RK_SUCCESS);
        ASSERT_EQ(RK_MPI_VPSS_DestroyGrp(kGrp), RK_SUCCESS);
        EXPECT_EQ(mpi_test_block_count(), blocks);
    }
}

// A group rate of 30 to 15 keeps every second picture, starting with picture 0: 0, 2, 4, 6, 8, 10.
// Channel 1's rate of 15 to 5 keeps every third frame of that share: 0 and 6.
TEST_F(VpssFrames, GroupAndChannelFrameRatesKeepAnEvenShareFromTheFirstFrame)
{
    VPSS_GRP_ATTR_S grp = test_vpss_grp_attr(1920, 1080);
    grp.stFrameRate = FRAME_RATE_CTRL_S{30, 15};
    VPSS_CHN_ATTR_S third = test_vpss_chn_attr(32, 32, 16);
    third.stFrameRate = FRAME_RATE_CTRL_S{15, 5};
    ASSERT_EQ(test_vpss_up(kGrp, grp, {test_vpss_chn_attr(32, 32, 16), third}), RK_SUCCESS);
    const TestPicture picture(64, 64, kY, kU, kV);
    for (RK_U32 seq = 0; seq < 12; ++seq)
        ASSERT_EQ(picture.send(kGrp, seq), RK_SUCCESS);
    const std::vector<RK_U32> group_share{0, 2, 4, 6, 8, 10};
    std::vector<RK_U32> got;
    VIDEO_FRAME_INFO_S frame{};
    // Stops after six frames, or at the first get that fails, so a missing frame shows up as a
    // short vector instead of a hang.
    while (got.size() < group_share.size() &&
           RK_MPI_VPSS_GetChnFrame(kGrp, 0, &frame, test_wait::kDeadlineMs) == RK_SUCCESS) {
        got.push_back(frame.stVFrame.u32TimeRef);
        RK_MPI_VPSS_ReleaseChnFrame(kGrp, 0, &frame);
    }
    EXPECT_EQ(got, group_share);
    EXPECT_EQ(test_vpss_take_queued(kGrp, 1), (std::vector<RK_U32>{0, 6}));
}

// The group is built step by step because the backup frame is enabled before the start.
TEST_F(VpssFrames, TheBackupFrameServesAChannelEnabledOnARunningGroup)
{
    const VPSS_GRP_ATTR_S grp = test_vpss_grp_attr(1920, 1080);
    const VPSS_CHN_ATTR_S small = test_vpss_chn_attr(32, 32, 2);
    ASSERT_EQ(RK_MPI_VPSS_CreateGrp(kGrp, &grp), RK_SUCCESS);
    ASSERT_EQ(RK_MPI_VPSS_SetChnAttr(kGrp, 0, &small), RK_SUCCESS);
    ASSERT_EQ(RK_MPI_VPSS_EnableChn(kGrp, 0), RK_SUCCESS);
    ASSERT_EQ(RK_MPI_VPSS_EnableBackupFrame(kGrp), RK_SUCCESS);
    ASSERT_EQ(RK_MPI_VPSS_StartGrp(kGrp), RK_SUCCESS);
    const TestPicture picture(64, 64, kY, kU, kV);
    ASSERT_EQ(picture.send(kGrp, 7), RK_SUCCESS);
    // Picture 7 has now been processed and taken from channel 0.
    ASSERT_TRUE(test_vpss_drain_until(kGrp, 0, 7));

    const VPSS_CHN_ATTR_S large = test_vpss_chn_attr(128, 96, 2);
    // Channel 1 is enabled after the picture has passed. With the backup frame, it still gets
    // picture 7, made at its own size of 128x96, without any new send.
    ASSERT_EQ(RK_MPI_VPSS_SetChnAttr(kGrp, 1, &large), RK_SUCCESS);
    ASSERT_EQ(RK_MPI_VPSS_EnableChn(kGrp, 1), RK_SUCCESS);
    VIDEO_FRAME_INFO_S frame{};
    ASSERT_EQ(RK_MPI_VPSS_GetChnFrame(kGrp, 1, &frame, test_wait::kDeadlineMs), RK_SUCCESS);
    EXPECT_EQ(frame.stVFrame.u32TimeRef, 7u);
    EXPECT_EQ(frame.stVFrame.u32Width, 128u);
    EXPECT_EQ(frame.stVFrame.u32Height, 96u);
    EXPECT_EQ(RK_MPI_VPSS_ReleaseChnFrame(kGrp, 1, &frame), RK_SUCCESS);
    EXPECT_EQ(test_vpss_take_queued(kGrp, 0), std::vector<RK_U32>{}); // only the new one

    // Without the backup a channel waits for the next picture.
    ASSERT_EQ(RK_MPI_VPSS_DisableBackupFrame(kGrp), RK_SUCCESS);
    ASSERT_EQ(RK_MPI_VPSS_SetChnAttr(kGrp, 2, &small), RK_SUCCESS);
    ASSERT_EQ(RK_MPI_VPSS_EnableChn(kGrp, 2), RK_SUCCESS);
    ASSERT_EQ(picture.send(kGrp, 8), RK_SUCCESS);
    ASSERT_EQ(RK_MPI_VPSS_GetChnFrame(kGrp, 2, &frame, test_wait::kDeadlineMs), RK_SUCCESS);
    EXPECT_EQ(frame.stVFrame.u32TimeRef, 8u);
    EXPECT_EQ(RK_MPI_VPSS_ReleaseChnFrame(kGrp, 2, &frame), RK_SUCCESS);
}

// The baseline is taken before any frame exists, so the two frames the user holds keep the count
// above it until both are released.
TEST_F(VpssFrames, FramesTheUserHoldsOutliveTheirChannelAndGroup)
{
    ASSERT_EQ(test_vpss_up(kGrp, test_vpss_grp_attr(1920, 1080),
                           {test_vpss_chn_attr(64, 64, 2), test_vpss_chn_attr(32, 32, 2)}),
              RK_SUCCESS);
    const TestPicture picture(128, 128, kY, kU, kV);
    const size_t blocks = mpi_test_block_count();
    ASSERT_EQ(picture.send(kGrp, 0), RK_SUCCESS);
    VIDEO_FRAME_INFO_S first{}, second{};
    ASSERT_EQ(RK_MPI_VPSS_GetChnFrame(kGrp, 0, &first, test_wait::kDeadlineMs), RK_SUCCESS);
    ASSERT_EQ(RK_MPI_VPSS_GetChnFrame(kGrp, 1, &second, test_wait::kDeadlineMs), RK_SUCCESS);
    // Disabling channel 0 does not free the frame the user holds from it: its luma plane still
    // starts with the picture's Y value.
    ASSERT_EQ(RK_MPI_VPSS_DisableChn(kGrp, 0), RK_SUCCESS);
    const auto *luma = static_cast<const RK_U8 *>(RK_MPI_MB_Handle2VirAddr(first.stVFrame.pMbBlk));
    ASSERT_NE(luma, nullptr);
    EXPECT_EQ(luma[0], kY);
    ASSERT_EQ(RK_MPI_VPSS_StopGrp(kGrp), RK_SUCCESS);
    ASSERT_EQ(RK_MPI_VPSS_DestroyGrp(kGrp), RK_SUCCESS);
    // The two held frames keep their blocks even after the group is destroyed.
    EXPECT_NE(mpi_test_block_count(), blocks);
    // A held frame is released only under the group and channel that gave it out.
    EXPECT_EQ(RK_MPI_VPSS_ReleaseChnFrame(kGrp, 1, &first), RK_ERR_VPSS_UNEXIST); // other channel
    EXPECT_EQ(RK_MPI_VPSS_ReleaseChnFrame(kGrp, 0, &first), RK_SUCCESS);
    EXPECT_EQ(RK_MPI_VPSS_ReleaseChnFrame(kGrp, 1, &second), RK_SUCCESS);
    // Once the group is gone, a second release of the same frame gives UNEXIST rather than the
    // ILLEGAL_PARAM that a live group returns.
    EXPECT_EQ(RK_MPI_VPSS_ReleaseChnFrame(kGrp, 1, &second), RK_ERR_VPSS_UNEXIST);
    EXPECT_EQ(mpi_test_block_count(), blocks);
}

// A timeout of -1 waits with no limit; disabling the channel ends that wait with NOT_PERM.
TEST_F(VpssFrames, AWaitingGetterLearnsThatItsChannelWasDisabled)
{
    ASSERT_EQ(test_vpss_up(kGrp, test_vpss_grp_attr(1920, 1080), {test_vpss_chn_attr(64, 64, 2)}),
              RK_SUCCESS);
    std::atomic<RK_S32> got{RK_SUCCESS};
    std::thread getter([&] {
        VIDEO_FRAME_INFO_S frame{};
        got = RK_MPI_VPSS_GetChnFrame(kGrp, 0, &frame, -1);
    });
    EXPECT_TRUE(test_wait::until([] { return mpi_test_vpss_getters_waiting() == 1; },
                                 [] { return "no getter waiting"; }));
    ASSERT_EQ(RK_MPI_VPSS_DisableChn(kGrp, 0), RK_SUCCESS);
    getter.join();
    EXPECT_EQ(got.load(), RK_ERR_VPSS_NOT_PERM);
}

// The group's input takes two pictures while the worker is stuck delivering picture 0 to the
// blocked sink. A third send then fails with a timeout of 0 or 20, and one with -1 waits until the
// sink is unblocked.
TEST_F(VpssFrames, SendWaitsForRoomWhileTheWorkerIsBusyAndGivesUpAfterItsTimeOut)
{
    ASSERT_EQ(test_vpss_up(kGrp, test_vpss_grp_attr(1920, 1080), {test_vpss_chn_attr(32, 32, 2)}),
              RK_SUCCESS);
    const MPP_CHN_S src = vpss_chn(kGrp, 0), dest = sink_chn(0);
    ASSERT_EQ(RK_MPI_SYS_Bind(&src, &dest), RK_SUCCESS);
    sink_block(true);
    const TestPicture picture(64, 64, kY, kU, kV);
    ASSERT_EQ(picture.send(kGrp, 0), RK_SUCCESS);
    // Waits until the worker has reached the sink with picture 0.
    ASSERT_TRUE(sink_wait([] { return g_sink_waiting == 1; })); // the worker is stuck on frame 0
    ASSERT_EQ(picture.send(kGrp, 1), RK_SUCCESS);
    ASSERT_EQ(picture.send(kGrp, 2), RK_SUCCESS);
    VIDEO_FRAME_INFO_S frame = picture.frame(3);
    EXPECT_EQ(RK_MPI_VPSS_SendFrame(kGrp, 0, &frame, 0), RK_ERR_VPSS_BUF_FULL);
    EXPECT_EQ(RK_MPI_VPSS_SendFrame(kGrp, 0, &frame, 20), RK_ERR_VPSS_BUF_FULL);
    std::thread sender([&] { EXPECT_EQ(RK_MPI_VPSS_SendFrame(kGrp, 0, &frame, -1), RK_SUCCESS); });
    // Unblocking the sink frees the worker, which makes room for the waiting sender, whether or
    // not it has started yet.
    sink_block(false);
    sender.join();
    // All four pictures, including the one that had to wait, arrive in order.
    ASSERT_TRUE(sink_wait([] { return g_sink_frames[0].size() == 4; }));
    std::lock_guard<std::mutex> lock(g_sink_mutex);
    for (RK_U32 seq = 0; seq < 4; ++seq)
        EXPECT_EQ(g_sink_frames[0][seq].u32TimeRef, seq);
}

// kGrp's channel hands its frames to kNextGrp without waiting, even though kNextGrp's worker is
// held up by the sink. kNextGrp's input keeps two pictures, so of 1 to 4 the oldest, 1 and 2, give
// way, and the sink receives 0, 3 and 4.
TEST_F(VpssFrames, ABoundSourceNeverWaitsAndTheOldestWaitingPictureGivesWay)
{
    // Group kGrp feeds group kNextGrp, whose worker the blocked sink holds up.
    ASSERT_EQ(test_vpss_up(kGrp, test_vpss_grp_attr(1920, 1080), {test_vpss_chn_attr(32, 32, 16)}),
              RK_SUCCESS);
    ASSERT_EQ(
        test_vpss_up(kNextGrp, test_vpss_grp_attr(1920, 1080), {test_vpss_chn_attr(16, 16, 2)}),
        RK_SUCCESS);
    const MPP_CHN_S first_out = vpss_chn(kGrp, 0), second_in = vpss_chn(kNextGrp, 0);
    const MPP_CHN_S second_out = vpss_chn(kNextGrp, 0), sink = sink_chn(0);
    ASSERT_EQ(RK_MPI_SYS_Bind(&first_out, &second_in), RK_SUCCESS);
    ASSERT_EQ(RK_MPI_SYS_Bind(&second_out, &sink), RK_SUCCESS);
    sink_block(true);
    const TestPicture picture(64, 64, kY, kU, kV);
    ASSERT_EQ(picture.send(kGrp, 0), RK_SUCCESS);
    // kNextGrp's worker is now stuck delivering picture 0.
    ASSERT_TRUE(sink_wait([] { return g_sink_waiting == 1; }));
    for (RK_U32 seq = 1; seq < 5; ++seq)
        ASSERT_EQ(picture.send(kGrp, seq), RK_SUCCESS);
    ASSERT_TRUE(test_vpss_drain_until(kGrp, 0, 4)); // all five handed on, none waited
    sink_block(false);
    ASSERT_TRUE(sink_wait([] { return g_sink_frames[0].size() == 3; }));
    std::lock_guard<std::mutex> lock(g_sink_mutex);
    const std::vector<VIDEO_FRAME_S> &got = g_sink_frames[0];
    EXPECT_EQ(got[0].u32TimeRef, 0u);
    EXPECT_EQ(got[1].u32TimeRef, 3u);
    EXPECT_EQ(got[2].u32TimeRef, 4u);
}

// Picture 0 is stuck in the sink while pictures 1 and 2 wait in the input. StopGrp must wait for
// the delivery to finish and must drop 1 and 2.
TEST_F(VpssFrames, StoppingAGroupWhoseWorkerIsDeliveringWaitsForItAndDropsWhatWaits)
{
    ASSERT_EQ(test_vpss_up(kGrp, test_vpss_grp_attr(1920, 1080), {test_vpss_chn_attr(32, 32, 4)}),
              RK_SUCCESS);
    const MPP_CHN_S src = vpss_chn(kGrp, 0), dest = sink_chn(0);
    ASSERT_EQ(RK_MPI_SYS_Bind(&src, &dest), RK_SUCCESS);
    sink_block(true);
    const TestPicture picture(64, 64, kY, kU, kV);
    for (RK_U32 seq = 0; seq < 3; ++seq)
        ASSERT_EQ(picture.send(kGrp, seq), RK_SUCCESS);
    ASSERT_TRUE(sink_wait([] { return g_sink_waiting == 1; }));
    std::thread stopper([] { EXPECT_EQ(RK_MPI_VPSS_StopGrp(kGrp), RK_SUCCESS); });
    // Two pictures wait, so a send either finds no room or, once the stop has begun,
    // is refused.
    const VIDEO_FRAME_INFO_S probe = picture.frame(99);
    // The deadline ends the loop if the stop never begins, so the test fails instead of spinning.
    const auto deadline = std::chrono::steady_clock::now() + test_wait::kDeadline;
    RK_S32 sent = RK_SUCCESS;
    do {
        sent = RK_MPI_VPSS_SendFrame(kGrp, 0, &probe, 0);
    } while (sent == RK_ERR_VPSS_BUF_FULL && std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(sent, RK_ERR_VPSS_NOT_PERM);
    sink_block(false);
    stopper.join();
    EXPECT_EQ(mpi_test_vpss_workers_running(), 0);
    // Only picture 0, which the worker had already made, is left in channel 0's queue; pictures 1
    // and 2 never reached it.
    EXPECT_EQ(test_vpss_take_queued(kGrp, 0), std::vector<RK_U32>{0});
    // Started again, the group begins with what comes next.
    ASSERT_EQ(RK_MPI_VPSS_StartGrp(kGrp), RK_SUCCESS);
    ASSERT_EQ(picture.send(kGrp, 9), RK_SUCCESS);
    // The sink holds picture 0 from before the stop, then 9, with nothing from the dropped
    // pictures.
    ASSERT_TRUE(sink_wait([] { return g_sink_frames[0].size() == 2; }));
    std::lock_guard<std::mutex> lock(g_sink_mutex);
    EXPECT_EQ(g_sink_frames[0][1].u32TimeRef, 9u);
}

TEST_F(VpssFrames, CameraFramesFlowThroughABoundGroupToEachChannelsDestination)
{
    const MPP_CHN_S camera{RK_ID_VI, 0, 1}, group_in = vpss_chn(kGrp, 0);
    ASSERT_EQ(test_vi_bring_up(0, 1, test_vi_attr(640, 480, 2)), RK_SUCCESS);
    // A bind to a group that does not exist yet is refused.
    EXPECT_EQ(RK_MPI_SYS_Bind(&camera, &group_in), RK_ERR_SYS_ILLEGAL_PARAM); // not created
    // Size 0 makes this channel take the camera's 640x480 size, while channel 0 scales to 320x240
    // in the default format.
    VPSS_CHN_ATTR_S rgb = test_vpss_chn_attr(0, 0, 2);
    rgb.enPixelFormat = RK_FMT_BGRA8888;
    ASSERT_EQ(
        test_vpss_up(kGrp, test_vpss_grp_attr(1920, 1080), {test_vpss_chn_attr(320, 240, 2), rgb}),
        RK_SUCCESS);
    ASSERT_EQ(RK_MPI_SYS_Bind(&camera, &group_in), RK_SUCCESS);
    // Channel n goes to sink channel n, so each sink vector holds the frames of a single channel.
    for (VPSS_CHN chn = 0; chn < 2; ++chn) {
        const MPP_CHN_S src = vpss_chn(kGrp, chn), dest = sink_chn(chn);
        ASSERT_EQ(RK_MPI_SYS_Bind(&src, &dest), RK_SUCCESS);
    }
    ASSERT_TRUE(
        sink_wait([] { return g_sink_frames[0].size() >= 5 && g_sink_frames[1].size() >= 5; }));
    // The user still gets the group's frames.
    VIDEO_FRAME_INFO_S frame{};
    ASSERT_EQ(RK_MPI_VPSS_GetChnFrame(kGrp, 0, &frame, test_wait::kDeadlineMs), RK_SUCCESS);
    EXPECT_EQ(frame.stVFrame.u32Width, 320u);
    EXPECT_EQ(RK_MPI_VPSS_ReleaseChnFrame(kGrp, 0, &frame), RK_SUCCESS);
    // The group is stopped first, so no further push can arrive while the recorded frames are
    // checked.
    ASSERT_EQ(RK_MPI_VPSS_StopGrp(kGrp), RK_SUCCESS);
    std::lock_guard<std::mutex> lock(g_sink_mutex);
    const struct {
        RK_U32 width, height;
        PIXEL_FORMAT_E format;
    } expected[] = {{320, 240, RK_FMT_YUV420SP}, {640, 480, RK_FMT_BGRA8888}};
    for (VPSS_CHN chn = 0; chn < 2; ++chn) {
        SCOPED_TRACE(chn);
        const std::vector<VIDEO_FRAME_S> &frames = g_sink_frames[chn];
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].u32Width, expected[chn].width);
            EXPECT_EQ(frames[i].u32Height, expected[chn].height);
            EXPECT_EQ(frames[i].enPixelFormat, expected[chn].format);
            if (i > 0) {
                // Time references must rise strictly along each channel's frames.
                EXPECT_GT(frames[i].u32TimeRef, frames[i - 1].u32TimeRef);
            }
        }
    }
}

// Six rounds of building a camera, kGrp, kNextGrp, sink chain and tearing it down. Even rounds
// stop kGrp first, odd rounds kNextGrp first, while another thread unbinds the link between the
// groups at the same time.
TEST_F(VpssFrames, ChainedGroupsComeDownInAnyOrderWhileCameraFramesFlow)
{
    const MPP_CHN_S camera{RK_ID_VI, 0, 1}, first_in = vpss_chn(kGrp, 0);
    const MPP_CHN_S first_out = vpss_chn(kGrp, 1), second_in = vpss_chn(kNextGrp, 0);
    const MPP_CHN_S second_out = vpss_chn(kNextGrp, 0), sink = sink_chn(0);
    ASSERT_EQ(test_vi_bring_up(0, 1, test_vi_attr(640, 480, 2)), RK_SUCCESS);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(test_vpss_up(kGrp, test_vpss_grp_attr(1920, 1080),
                               {test_vpss_chn_attr(64, 48, 1), test_vpss_chn_attr(320, 240, 1)}),
                  RK_SUCCESS);
        ASSERT_EQ(test_vpss_up(kNextGrp, test_vpss_grp_attr(1920, 1080),
                               {test_vpss_chn_attr(160, 120, 1)}),
                  RK_SUCCESS);
        ASSERT_EQ(RK_MPI_SYS_Bind(&camera, &first_in), RK_SUCCESS);
        ASSERT_EQ(RK_MPI_SYS_Bind(&first_out, &second_in), RK_SUCCESS);
        ASSERT_EQ(RK_MPI_SYS_Bind(&second_out, &sink), RK_SUCCESS);
        // The sink keeps the frames of earlier rounds, so a round checks for growth past this
        // snapshot rather than for a fixed count.
        const size_t seen = [] {
            std::lock_guard<std::mutex> lock(g_sink_mutex);
            return g_sink_frames[0].size();
        }();
        ASSERT_TRUE(sink_wait([seen] { return g_sink_frames[0].size() > seen; }));
        // Each round tears the chain down from another end, one step on another thread.
        const VPSS_GRP first = round % 2 == 0 ? kGrp : kNextGrp;
        const VPSS_GRP second = first == kGrp ? kNextGrp : kGrp;
        // The unbind races with the two stops, so it may run before, between or after them.
        std::thread other([&] { RK_MPI_SYS_UnBind(&first_out, &second_in); });
        EXPECT_EQ(RK_MPI_VPSS_StopGrp(first), RK_SUCCESS);
        EXPECT_EQ(RK_MPI_VPSS_StopGrp(second), RK_SUCCESS);
        other.join();
        // The camera and sink binds are undone only after both stops, before the groups are
        // destroyed.
        EXPECT_EQ(RK_MPI_SYS_UnBind(&camera, &first_in), RK_SUCCESS);
        EXPECT_EQ(RK_MPI_SYS_UnBind(&second_out, &sink), RK_SUCCESS);
        EXPECT_EQ(RK_MPI_VPSS_DestroyGrp(kGrp), RK_SUCCESS);
        EXPECT_EQ(RK_MPI_VPSS_DestroyGrp(kNextGrp), RK_SUCCESS);
    }
    EXPECT_EQ(mpi_test_vpss_groups_alive(), 0);
    ASSERT_EQ(RK_MPI_VI_DisableChn(0, 1), RK_SUCCESS);
    // After every round and the camera's shutdown, no block is left beyond the SetUp baseline.
    EXPECT_EQ(mpi_test_block_count(), blocks_);
}

// Framework exit must bring down two groups (one with no channels and one with a backup frame, fed
// by the camera) and free every block, including that of a frame the user still holds.
TEST_F(VpssFrames, FrameworkExitTakesEveryGroupDownWithItsBlocks)
{
    const MPP_CHN_S camera{RK_ID_VI, 0, 1}, group_in = vpss_chn(kGrp, 0);
    ASSERT_EQ(test_vi_bring_up(0, 1, test_vi_attr(640, 480, 2)), RK_SUCCESS);
    ASSERT_EQ(test_vpss_up(kGrp, test_vpss_grp_attr(1920, 1080), {test_vpss_chn_attr(64, 48, 2)}),
              RK_SUCCESS);
    ASSERT_EQ(test_vpss_up(kNextGrp, test_vpss_grp_attr(1920, 1080), {}), RK_SUCCESS);
    ASSERT_EQ(RK_MPI_VPSS_EnableBackupFrame(kGrp), RK_SUCCESS);
    ASSERT_EQ(RK_MPI_SYS_Bind(&camera, &group_in), RK_SUCCESS);
    VIDEO_FRAME_INFO_S held{};
    ASSERT_EQ(RK_MPI_VPSS_GetChnFrame(kGrp, 0, &held, test_wait::kDeadlineMs), RK_SUCCESS);
    ASSERT_EQ(RK_MPI_SYS_Exit(), RK_SUCCESS);
    EXPECT_EQ(mpi_test_vpss_groups_alive(), 0);
    EXPECT_EQ(mpi_test_vpss_workers_running(), 0);
    EXPECT_EQ(mpi_test_block_count(), 0u);
    // After a fresh init, the old held frame is unknown, and group kGrp can be brought up again.
    ASSERT_EQ(RK_MPI_SYS_Init(), RK_SUCCESS);
    EXPECT_EQ(RK_MPI_VPSS_ReleaseChnFrame(kGrp, 0, &held), RK_ERR_VPSS_UNEXIST);
    EXPECT_EQ(test_vpss_up(kGrp, test_vpss_grp_attr(1920, 1080), {}), RK_SUCCESS);
}

} // namespace
