/*
 * Exercises the VI calls of the media framework with gtest: the order of device and channel
 * states, attribute checks, the pictures the two sensors produce, frame queuing and buffer
 * ownership, freezing, saving to a file, Y4M-fed sensors and shutdown. Most tests bring channel 1
 * of a pipe up with test_vi_bring_up and a test_vi_attr of a given size and buffer count. They
 * then take frames with RK_MPI_VI_GetChnFrame and must hand each one back with
 * RK_MPI_VI_ReleaseChnFrame. Picture checks read the NV12 samples and compare them with the values
 * the mpi_test_sensor_* helpers compute. A Y4M file, or a FIFO written by SlowY4mFeed, replaces a
 * sensor's picture when its path is in PANEL_SENSOR<n>_Y4M during bring-up.
 */
#include "fault_inject.h"
#include "mpi_media_testing.h"
#include "mpi_test_util.h"
#include "mpi_testing.h"
#include "process_counts.h"
#include "test_wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Timeout for gets that must succeed; short timeouts such as 150 ms are used where a get is
// expected to fail with kBufEmpty.
constexpr RK_S32 kFrameWaitMs = test_wait::kDeadlineMs;

// VI error codes the tests compare with, each built by RK_ERR_MAKE from the VI module id and one
// error kind.
constexpr RK_S32 kNotConfig = RK_ERR_MAKE(RK_ID_VI, RK_ERR_NOT_CONFIG);
constexpr RK_S32 kNotPerm = RK_ERR_MAKE(RK_ID_VI, RK_ERR_NOT_PERM);
constexpr RK_S32 kExist = RK_ERR_MAKE(RK_ID_VI, RK_ERR_EXIST);
constexpr RK_S32 kIllegal = RK_ERR_MAKE(RK_ID_VI, RK_ERR_ILLEGAL_PARAM);
constexpr RK_S32 kNotSupport = RK_ERR_MAKE(RK_ID_VI, RK_ERR_NOT_SUPPORT);
constexpr RK_S32 kBufEmpty = RK_ERR_MAKE(RK_ID_VI, RK_ERR_BUF_EMPTY);

// Fixture for tests that need the framework running; tests that must start with it down use plain
// TEST or their own fixture.
class CameraInput : public MediaFrameworkTest {};

// Maps the frame's memory block to a readable address, laid out as NV12: the luma plane of width
// times height bytes, then interleaved U and V rows.
const RK_U8 *frame_pixels(const VIDEO_FRAME_INFO_S &frame)
{
    return static_cast<const RK_U8 *>(RK_MPI_MB_Handle2VirAddr(frame.stVFrame.pMbBlk));
}

// Takes every queued frame and gives it back.
void drain(VI_PIPE pipe, VI_CHN chn)
{
    // Timeout 0 makes each get return at once, so the loop ends on the first failed get instead of
    // waiting for a new capture.
    VIDEO_FRAME_INFO_S frame{};
    while (RK_MPI_VI_GetChnFrame(pipe, chn, &frame, 0) == RK_SUCCESS)
        ASSERT_EQ(RK_MPI_VI_ReleaseChnFrame(pipe, chn, &frame), RK_SUCCESS);
}

// The luma plane turned clockwise by 90 degrees `quarter` times.
std::vector<RK_U8> rotate_luma(const RK_U8 *src, RK_U32 w, RK_U32 h, int quarter, RK_U32 *out_w)
{
    // Works on a copy, so the caller's frame buffer is never written.
    std::vector<RK_U8> cur(src, src + static_cast<size_t>(w) * h);
    // A quarter of 0 returns the copy unchanged with out_w equal to w.
    for (int q = 0; q < quarter; ++q) {
        std::vector<RK_U8> next(cur.size());
        // Source (x, y) goes to row x, column h-1-y of the turned picture, whose width is the old
        // height: for w=3 and h=2 the top-left sample (0,0) lands at index 0*2+1, the top-right of
        // the 2-wide result.
        for (RK_U32 y = 0; y < h; ++y)
            for (RK_U32 x = 0; x < w; ++x)
                next[static_cast<size_t>(x) * h + (h - 1 - y)] =
                    cur[static_cast<size_t>(y) * w + x];
        // Swapping width and height after each turn keeps the index formula right for the next
        // quarter.
        cur.swap(next);
        std::swap(w, h);
    }
    *out_w = w;
    return cur;
}

// Runs without the fixture, so the framework has not been started and every VI call is expected to
// report not ready.
TEST(CameraInputOff, RefusesEveryCallBeforeTheFrameworkStarts)
{
    VI_DEV_ATTR_S attr{};
    EXPECT_EQ(RK_MPI_VI_SetDevAttr(0, &attr), RK_ERR_MAKE(RK_ID_VI, RK_ERR_NOTREADY));
    EXPECT_EQ(RK_MPI_VI_EnableChn(0, 1), RK_ERR_MAKE(RK_ID_VI, RK_ERR_NOTREADY));
}

TEST_F(CameraInput, DeviceGoesThroughConfigureEnableAndBindInOrder)
{
    VI_DEV_ATTR_S attr{};
    VI_DEV_BIND_PIPE_S bind{};
    bind.u32Num = 1;
    bind.PipeId[0] = 0;
    VI_DEV_BIND_PIPE_S bind_pipe1 = bind;
    bind_pipe1.PipeId[0] = 1;
    // One step of a scripted sequence: a label for the failure trace, the call, and the code it
    // must return.
    struct Step {
        const char *what;
        std::function<RK_S32()> call;
        RK_S32 expected;
    };
    // The steps share device state and must run in this order; each expectation depends on what
    // the earlier steps left behind.
    const Step steps[] = {
        {"attributes of an unconfigured device", [&] { return RK_MPI_VI_GetDevAttr(0, &attr); },
         static_cast<RK_S32>(0xA0088007u)},
        {"enable before configure", [] { return RK_MPI_VI_EnableDev(0); }, kNotConfig},
        {"bind before enable", [&] { return RK_MPI_VI_SetDevBindPipe(0, &bind); }, kNotPerm},
        {"configure", [&] { return RK_MPI_VI_SetDevAttr(0, &attr); }, RK_SUCCESS},
        {"attributes now", [&] { return RK_MPI_VI_GetDevAttr(0, &attr); }, RK_SUCCESS},
        {"not enabled yet", [] { return RK_MPI_VI_GetDevIsEnable(0) == 0 ? 0 : 1; }, 1},
        {"enable", [] { return RK_MPI_VI_EnableDev(0); }, RK_SUCCESS},
        {"second enable", [] { return RK_MPI_VI_EnableDev(0); }, kExist},
        {"enabled", [] { return RK_MPI_VI_GetDevIsEnable(0); }, RK_SUCCESS},
        {"configure while enabled", [&] { return RK_MPI_VI_SetDevAttr(0, &attr); }, kNotPerm},
        {"bind", [&] { return RK_MPI_VI_SetDevBindPipe(0, &bind); }, RK_SUCCESS},
        {"other device", [&] { return RK_MPI_VI_SetDevAttr(1, &attr) | RK_MPI_VI_EnableDev(1); },
         RK_SUCCESS},
        {"pipe of another device", [&] { return RK_MPI_VI_SetDevBindPipe(1, &bind); }, kExist},
        {"its own pipe", [&] { return RK_MPI_VI_SetDevBindPipe(1, &bind_pipe1); }, RK_SUCCESS},
        {"disable", [] { return RK_MPI_VI_DisableDev(0); }, RK_SUCCESS},
        {"disabled", [] { return RK_MPI_VI_GetDevIsEnable(0) == 0 ? 0 : 1; }, 1},
        {"second disable", [] { return RK_MPI_VI_DisableDev(0); }, kNotPerm},
        {"still configured", [&] { return RK_MPI_VI_GetDevAttr(0, &attr); }, RK_SUCCESS},
        {"unknown device", [&] { return RK_MPI_VI_SetDevAttr(2, &attr); },
         RK_ERR_MAKE(RK_ID_VI, RK_ERR_INVALID_DEVID)},
        {"negative device", [] { return RK_MPI_VI_EnableDev(-1); },
         RK_ERR_MAKE(RK_ID_VI, RK_ERR_INVALID_DEVID)},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(step.call(), step.expected);
    }
}

TEST_F(CameraInput, ChannelAttributesAreChecked)
{
    struct Case {
        const char *what;
        std::function<void(VI_CHN_ATTR_S *)> change;
        RK_S32 expected;
    };
    const Case cases[] = {
        {"the display path's attributes", [](VI_CHN_ATTR_S *) {}, RK_SUCCESS},
        {"smaller than the sensor",
         [](VI_CHN_ATTR_S *a) {
             a->stSize = SIZE_S{640, 360};
         },
         RK_SUCCESS},
        {"wider than the sensor", [](VI_CHN_ATTR_S *a) { a->stSize.u32Width = 1922; }, kIllegal},
        {"taller than the sensor", [](VI_CHN_ATTR_S *a) { a->stSize.u32Height = 1082; }, kIllegal},
        {"no size",
         [](VI_CHN_ATTR_S *a) {
             a->stSize = SIZE_S{0, 0};
         },
         kIllegal},
        {"odd width", [](VI_CHN_ATTR_S *a) { a->stSize.u32Width = 641; }, kIllegal},
        {"BGRA", [](VI_CHN_ATTR_S *a) { a->enPixelFormat = RK_FMT_BGRA8888; }, kNotSupport},
        {"compressed", [](VI_CHN_ATTR_S *a) { a->enCompressMode = COMPRESS_AFBC_16x16; },
         kNotSupport},
        {"no buffer", [](VI_CHN_ATTR_S *a) { a->stIspOpt.u32BufCount = 0; }, kIllegal},
        {"too many buffers", [](VI_CHN_ATTR_S *a) { a->stIspOpt.u32BufCount = 17; }, kIllegal},
        {"user pointers",
         [](VI_CHN_ATTR_S *a) { a->stIspOpt.enMemoryType = VI_V4L2_MEMORY_TYPE_USERPTR; },
         kNotSupport},
        {"entity name without end",
         [](VI_CHN_ATTR_S *a) { memset(a->stIspOpt.aEntityName, 'x', VI_ENTITY_NAME_LEN); },
         kIllegal},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy of the full-size attributes for each case, so one case's change does not
        // leak into the next.
        VI_CHN_ATTR_S attr = test_vi_attr(1920, 1080, 2);
        c.change(&attr);
        EXPECT_EQ(RK_MPI_VI_SetChnAttr(0, 1, &attr), c.expected);
    }
    // A null attribute pointer still gets the id error, so the device and channel ids are checked
    // before the pointer is used.
    EXPECT_EQ(RK_MPI_VI_SetChnAttr(2, 1, nullptr), RK_ERR_MAKE(RK_ID_VI, RK_ERR_INVALID_DEVID));
    EXPECT_EQ(RK_MPI_VI_SetChnAttr(0, 4, nullptr), RK_ERR_MAKE(RK_ID_VI, RK_ERR_INVALID_CHNID));
}

TEST_F(CameraInput, ChannelEnablesOnceOnABoundPipe)
{
    // Channel 1 of pipe 0 at 320x180 with two buffers, the attributes used for the whole sequence.
    VI_CHN_ATTR_S attr = test_vi_attr(320, 180, 2);
    // Enabling needs attributes first.
    EXPECT_EQ(RK_MPI_VI_EnableChn(0, 1), kNotConfig);
    ASSERT_EQ(RK_MPI_VI_SetChnAttr(0, 1, &attr), RK_SUCCESS);
    EXPECT_EQ(RK_MPI_VI_EnableChn(0, 1), kNotPerm); // no device feeds pipe 0 yet
    // After bring-up the channel is enabled, which the next line's kExist shows.
    ASSERT_EQ(test_vi_bring_up(0, 1, attr), RK_SUCCESS);
    EXPECT_EQ(RK_MPI_VI_EnableChn(0, 1), kExist);
    // Attributes can't change while the channel is enabled.
    EXPECT_EQ(RK_MPI_VI_SetChnAttr(0, 1, &attr), kNotPerm);
    // The device stays busy while a channel on its pipe is enabled.
    EXPECT_EQ(RK_MPI_VI_DisableDev(0), RK_ERR_MAKE(RK_ID_VI, RK_ERR_BUSY));
    VI_CHN_STATUS_S status{};
    ASSERT_EQ(RK_MPI_VI_QueryChnStatus(0, 1, &status), RK_SUCCESS);
    EXPECT_EQ(status.stSize.u32Width, 320u);
    EXPECT_EQ(status.stSize.u32Height, 180u);
    EXPECT_EQ(status.bEnable, RK_TRUE);
    EXPECT_EQ(RK_MPI_VI_DisableChn(0, 1), RK_SUCCESS);
    EXPECT_EQ(RK_MPI_VI_DisableChn(0, 1), kNotPerm);
    // Pipe 1 was never set up, so its status is not configured.
    EXPECT_EQ(RK_MPI_VI_QueryChnStatus(1, 1, &status), kNotConfig);
}

TEST_F(CameraInput, EachSensorShowsItsOwnPictureWithTheMarkerTopLeft)
{
    const RK_U32 w = 1920, h = 1080;
    // Both sensors run at full size at the same time, each on its own pipe.
    ASSERT_EQ(test_vi_bring_up(0, 1, test_vi_attr(w, h, 2)), RK_SUCCESS);
    ASSERT_EQ(test_vi_bring_up(1, 1, test_vi_attr(w, h, 2)), RK_SUCCESS);
    for (int sensor = 0; sensor < 2; ++sensor) {
        SCOPED_TRACE(sensor);
        VIDEO_FRAME_INFO_S frame{};
        ASSERT_EQ(RK_MPI_VI_GetChnFrame(sensor, 1, &frame, kFrameWaitMs), RK_SUCCESS);
        EXPECT_EQ(frame.stVFrame.u32Width, w);
        EXPECT_EQ(frame.stVFrame.enPixelFormat, RK_FMT_YUV420SP);
        const RK_U8 *pixels = frame_pixels(frame);
        ASSERT_NE(pixels, nullptr);
        // Points on each bar, clear of the marker and of the moving box's row.
        for (RK_U32 bar = 0; bar < 8; ++bar) {
            // Probes the middle of each eighth of the width, 100 rows above the bottom: for
            // w=1920, bar 0 is x=120 and bar 7 is x=1800, with y=980.
            const RK_U32 x = bar * w / 8 + w / 16, y = h - 100;
            RK_U8 mine[3], other[3];
            mpi_test_sensor_pixel(sensor, w, h, x, y, mine);
            mpi_test_sensor_pixel(1 - sensor, w, h, x, y, other);
            // The chroma pair for (x, y) lies in chroma row y/2, at the even column at or below x:
            // x=121 reads the pair at 120.
            const RK_U8 *uv = pixels + w * h + (y / 2) * w + (x & ~1u);
            EXPECT_EQ(pixels[y * w + x], mine[0]) << "bar " << bar;
            EXPECT_EQ(uv[0], mine[1]) << "bar " << bar;
            EXPECT_EQ(uv[1], mine[2]) << "bar " << bar;
            // The two sensors must differ at every probe, so each channel is shown to carry its
            // own sensor.
            EXPECT_NE(std::vector<int>(mine, mine + 3), std::vector<int>(other, other + 3));
        }
        EXPECT_TRUE(test_marker_at_top_left(pixels, w, mpi_test_sensor_marker_side(w, h)));
        EXPECT_EQ(RK_MPI_VI_ReleaseChnFrame(sensor, 1, &frame), RK_SUCCESS);
    }
}

TEST_F(CameraInput, MarkerTellsEachRotation)
{
    const RK_U32 w = 320, h = 180;
    ASSERT_EQ(test_vi_bring_up(1, 1, test_vi_attr(w, h, 2)), RK_SUCCESS);
    VIDEO_FRAME_INFO_S frame{};
    ASSERT_EQ(RK_MPI_VI_GetChnFrame(1, 1, &frame, kFrameWaitMs), RK_SUCCESS);
    // The marker's side length for this size, from the same helper the sensor picture is built
    // with.
    const RK_U32 side = mpi_test_sensor_marker_side(w, h);
    // After q clockwise quarter turns, the original top-left corner is found at the
    // top-left of the picture turned back by the remaining quarters.
    for (int q = 0; q < 4; ++q) {
        SCOPED_TRACE(q * 90);
        RK_U32 rw = 0;
        // The frame is turned q quarters clockwise, then probed after every further number of
        // quarters.
        std::vector<RK_U8> turned = rotate_luma(frame_pixels(frame), w, h, q, &rw);
        for (int back = 0; back < 4; ++back) {
            RK_U32 bw = 0;
            std::vector<RK_U8> probe =
                rotate_luma(turned.data(), rw, turned.size() / rw, back, &bw);
            // Only a whole number of full turns in total puts the marker back at the top-left,
            // e.g. q=1 with back=3.
            EXPECT_EQ(test_marker_at_top_left(probe.data(), bw, side), (q + back) % 4 == 0)
                << "turned back " << back * 90;
        }
    }
    EXPECT_EQ(RK_MPI_VI_ReleaseChnFrame(1, 1, &frame), RK_SUCCESS);
}

TEST_F(CameraInput, BoxMovesFromFrameToFrame)
{
    const RK_U32 w = 640, h = 360;
    // Three buffers leave room for two frames to be held at once.
    ASSERT_EQ(test_vi_bring_up(0, 1, test_vi_attr(w, h, 3)), RK_SUCCESS);
    VIDEO_FRAME_INFO_S a{}, b{};
    ASSERT_EQ(RK_MPI_VI_GetChnFrame(0, 1, &a, kFrameWaitMs), RK_SUCCESS);
    ASSERT_EQ(RK_MPI_VI_GetChnFrame(0, 1, &b, kFrameWaitMs), RK_SUCCESS);
    // Two frames taken in a row must have increasing frame numbers, which the box position is
    // computed from.
    ASSERT_LT(a.stVFrame.u32TimeRef, b.stVFrame.u32TimeRef);
    const RECT_S box_a = mpi_test_sensor_box(w, h, a.stVFrame.u32TimeRef);
    const RECT_S box_b = mpi_test_sensor_box(w, h, b.stVFrame.u32TimeRef);
    // The box position depends on the frame number, so two frames must show it at different x.
    EXPECT_NE(box_a.s32X, box_b.s32X);
    for (const auto &[frame, box] : {std::make_pair(&a, box_a), std::make_pair(&b, box_b)}) {
        const RK_U8 *y = frame_pixels(*frame);
        // The middle row of the box; one sample in from its left edge must be the white half's
        // luma and two in from its right edge the black half's.
        const RK_U32 row = box.s32Y + box.u32Height / 2;
        EXPECT_EQ(y[row * w + box.s32X + 1], 235);               // white half
        EXPECT_EQ(y[row * w + box.s32X + box.u32Width - 2], 16); // black half
    }
    // Where b's box lies, a shows the still picture (unless the boxes overlap there).
    const RK_U32 x = box_b.s32X + box_b.u32Width - 2, y = box_b.s32Y + 1;
    // Skipped when that x also falls inside a's box, since a's box would then cover the probe.
    if (x < static_cast<RK_U32>(box_a.s32X) || x >= box_a.s32X + box_a.u32Width) {
        RK_U8 still[3];
        mpi_test_sensor_pixel(0, w, h, x, y, still);
        EXPECT_EQ(frame_pixels(a)[y * w + x], still[0]);
    }
    EXPECT_EQ(RK_MPI_VI_ReleaseChnFrame(0, 1, &a), RK_SUCCESS);
    EXPECT_EQ(RK_MPI_VI_ReleaseChnFrame(0, 1, &b), RK_SUCCESS);
}

TEST_F(CameraInput, EveryFrameIsTheStillPictureWithOnlyItsOwnBox)
{
    // Small enough to check every sample; the two buffers take turns, so each frame is
    // drawn over an older one whose box lies elsewhere.
    const RK_U32 w = 96, h = 64;
    ASSERT_EQ(test_vi_bring_up(1, 1, test_vi_attr(w, h, 2)), RK_SUCCESS);
    // Six rounds, so both buffers are reused several times and any leftover of an older box would
    // show.
    for (int round = 0; round < 6; ++round) {
        VIDEO_FRAME_INFO_S frame{};
        ASSERT_EQ(RK_MPI_VI_GetChnFrame(1, 1, &frame, kFrameWaitMs), RK_SUCCESS);
        const RECT_S box = mpi_test_sensor_box(w, h, frame.stVFrame.u32TimeRef);
        // True for the samples the frame's own box covers, using its frame number.
        auto in_box = [&](RK_U32 x, RK_U32 y) {
            return x >= static_cast<RK_U32>(box.s32X) && x < box.s32X + box.u32Width &&
                   y >= static_cast<RK_U32>(box.s32Y) && y < box.s32Y + box.u32Height;
        };
        const RK_U8 *pixels = frame_pixels(frame);
        int wrong = 0;
        for (RK_U32 y = 0; y < h; ++y)
            for (RK_U32 x = 0; x < w; ++x) {
                RK_U8 still[3];
                mpi_test_sensor_pixel(1, w, h, x, y, still);
                const RK_U8 *uv = pixels + w * h + (y / 2) * w + (x & ~1u);
                if (in_box(x, y)) {
                    // The white half: half the box, to a whole chroma sample.
                    const bool white = x < box.s32X + ((box.u32Width / 2) & ~1u);
                    wrong +=
                        pixels[y * w + x] != (white ? 235 : 16) || uv[0] != 128 || uv[1] != 128;
                } else {
                    wrong += pixels[y * w + x] != still[0];
                    // Chroma is checked once per 2x2 block, at the even sample that owns it.
                    if (x % 2 == 0 && y % 2 == 0)
                        wrong += uv[0] != still[1] || uv[1] != still[2];
                }
            }
        // Counting wrong samples instead of asserting each keeps one bad frame to a single failure
        // message.
        EXPECT_EQ(wrong, 0) << "frame " << frame.stVFrame.u32TimeRef;
        EXPECT_EQ(RK_MPI_VI_ReleaseChnFrame(1, 1, &frame), RK_SUCCESS);
    }
}

TEST_F(CameraInput, HeldFramesKeepTheirBuffersUntilReleased)
{
    // Two buffers, so holding two frames leaves the capture nothing to fill.
    ASSERT_EQ(test_vi_bring_up(0, 1, test_vi_attr(64, 32, 2)), RK_SUCCESS);
    VIDEO_FRAME_INFO_S first{}, second{}, third{};
    ASSERT_EQ(RK_MPI_VI_GetChnFrame(0, 1, &first, kFrameWaitMs), RK_SUCCESS);
    ASSERT_EQ(RK_MPI_VI_GetChnFrame(0, 1, &second, kFrameWaitMs), RK_SUCCESS);
    EXPECT_NE(first.stVFrame.pMbBlk, second.stVFrame.pMbBlk);
    // Both buffers are held: nothing can be captured.
    EXPECT_EQ(RK_MPI_VI_GetChnFrame(0, 1, &third, 150), kBufEmpty);
    EXPECT_EQ(RK_MPI_VI_ReleaseChnFrame(0, 1, &first), RK_SUCCESS);
    // A frame can be released only once; the second release of the same frame is refused.
    EXPECT_EQ(RK_MPI_VI_ReleaseChnFrame(0, 1, &first), kIllegal);
    ASSERT_EQ(RK_MPI_VI_GetChnFrame(0, 1, &third, kFrameWaitMs), RK_SUCCESS);
    // The freed buffer is the one the next capture fills.
    EXPECT_EQ(third.stVFrame.pMbBlk, first.stVFrame.pMbBlk);
    // The frame filled into the reused buffer is newer than the one still held.
    EXPECT_GT(third.stVFrame.u32TimeRef, second.stVFrame.u32TimeRef);
    EXPECT_EQ(RK_MPI_VI_ReleaseChnFrame(0, 1, &second), RK_SUCCESS);
    EXPECT_EQ(RK_MPI_VI_ReleaseChnFrame(0, 1, &third), RK_SUCCESS);
}

TEST_F(CameraInput, FullQueueDropsTheOldestFrame)
{
    // Three buffers that nobody takes, so the queue fills and captures must drop frames.
    ASSERT_EQ(test_vi_bring_up(0, 1, test_vi_attr(64, 32, 3)), RK_SUCCESS);
    VI_CHN_STATUS_S status{};
    // Waits until at least two frames were lost, so the queue has been full and has dropped old
    // frames.
    ASSERT_TRUE(test_wait::until(
        [&] {
            return RK_MPI_VI_QueryChnStatus(0, 1, &status) == RK_SUCCESS &&
                   status.u32OutputLostFrame >= 2;
        },
        [&] { return std::to_string(status.u32OutputLostFrame) + " frames lost"; }));
    // Freezing stops new frames from being queued, so the three queued frames and the status read
    // below stay consistent.
    RK_MPI_VI_SetChnFreeze(0, 1, RK_TRUE);
    // A frame being filled when the freeze came still lands; let it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(RK_MPI_VI_QueryChnStatus(0, 1, &status), RK_SUCCESS);
    VIDEO_FRAME_INFO_S frames[3]{};
    // With the channel frozen and three buffers queued, every get with timeout 0 must succeed.
    for (VIDEO_FRAME_INFO_S &frame : frames)
        ASSERT_EQ(RK_MPI_VI_GetChnFrame(0, 1, &frame, 0), RK_SUCCESS);
    // The three newest frames, oldest first; the earlier ones were dropped.
    EXPECT_EQ(frames[2].stVFrame.u32TimeRef, status.u32CurFrameID);
    EXPECT_EQ(frames[1].stVFrame.u32TimeRef + 1, frames[2].stVFrame.u32TimeRef);
    EXPECT_EQ(frames[0].stVFrame.u32TimeRef + 1, frames[1].stVFrame.u32TimeRef);
    // A frame number above 0 for the oldest one kept shows that frame 0 was dropped.
    EXPECT_GT(frames[0].stVFrame.u32TimeRef, 0u);
    for (VIDEO_FRAME_INFO_S &frame : frames)
        EXPECT_EQ(RK_MPI_VI_ReleaseChnFrame(0, 1, &frame), RK_SUCCESS);
}

TEST_F(CameraInput, FrozenChannelReceivesNothingNew)
{
    ASSERT_EQ(test_vi_bring_up(1, 1, test_vi_attr(64, 32, 2)), RK_SUCCESS);
    ASSERT_EQ(RK_MPI_VI_SetChnFreeze(1, 1, RK_TRUE), RK_SUCCESS);
    // Emptying the queue after the freeze leaves nothing to get, which the 150 ms get shows.
    drain(1, 1);
    VIDEO_FRAME_INFO_S frame{};
    EXPECT_EQ(RK_MPI_VI_GetChnFrame(1, 1, &frame, 150), kBufEmpty);
    // Unfreezing lets captures queue frames again.
    ASSERT_EQ(RK_MPI_VI_SetChnFreeze(1, 1, RK_FALSE), RK_SUCCESS);
    ASSERT_EQ(RK_MPI_VI_GetChnFrame(1, 1, &frame, kFrameWaitMs), RK_SUCCESS);
    EXPECT_EQ(RK_MPI_VI_ReleaseChnFrame(1, 1, &frame), RK_SUCCESS);
    // Pipe 0 was never brought up in this test, so its channel can't be frozen.
    EXPECT_EQ(RK_MPI_VI_SetChnFreeze(0, 1, RK_TRUE), kNotPerm);
}

TEST_F(CameraInput, FrameHeldAcrossDisableStaysValidUntilReleased)
{
    ASSERT_EQ(test_vi_bring_up(0, 1, test_vi_attr(64, 32, 2)), RK_SUCCESS);
    VIDEO_FRAME_INFO_S frame{};
    // The frame is held across the disable below.
    ASSERT_EQ(RK_MPI_VI_GetChnFrame(0, 1, &frame, kFrameWaitMs), RK_SUCCESS);
    ASSERT_EQ(RK_MPI_VI_DisableChn(0, 1), RK_SUCCESS);
    // The held frame's block survives the disable; it is the only one left.
    EXPECT_EQ(mpi_test_block_count(), 1u);
    ASSERT_NE(frame_pixels(frame), nullptr);
    EXPECT_TRUE(
        test_marker_at_top_left(frame_pixels(frame), 64, mpi_test_sensor_marker_side(64, 32)));
    // Getting from a disabled channel is refused even with frames held.
    EXPECT_EQ(RK_MPI_VI_GetChnFrame(0, 1, &frame, 0), kNotPerm);
    EXPECT_EQ(RK_MPI_VI_ReleaseChnFrame(0, 1, &frame), RK_SUCCESS);
    // Releasing the last held frame frees its block.
    EXPECT_EQ(mpi_test_block_count(), 0u);
    EXPECT_EQ(RK_MPI_VI_ReleaseChnFrame(0, 1, &frame), kIllegal);
}

TEST_F(CameraInput, DisableWakesAWaitingGetter)
{
    // One buffer; after freezing and draining, nothing can arrive, so the getter below waits until
    // something wakes it.
    ASSERT_EQ(test_vi_bring_up(0, 1, test_vi_attr(64, 32, 1)), RK_SUCCESS);
    ASSERT_EQ(RK_MPI_VI_SetChnFreeze(0, 1, RK_TRUE), RK_SUCCESS);
    drain(0, 1);
    RK_S32 result = 0;
    std::thread waiter([&] {
        VIDEO_FRAME_INFO_S frame{};
        // A timeout of -1 waits with no limit; only the disable below ends this call.
        result = RK_MPI_VI_GetChnFrame(0, 1, &frame, -1);
    });
    // Gives the thread time to start waiting before the channel is disabled.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(RK_MPI_VI_DisableChn(0, 1), RK_SUCCESS);
    waiter.join();
    // The woken getter reports the channel as no longer usable, not a frame.
    EXPECT_EQ(result, kNotPerm);
}

TEST_F(CameraInput, SaveFileWritesWholeFrames)
{
    // An NV12 frame is 1.5 bytes a sample: 64x32 gives 3072 bytes.
    const RK_U32 w = 64, h = 32, frame_bytes = w * h * 3 / 2;
    ASSERT_EQ(test_vi_bring_up(0, 1, test_vi_attr(w, h, 2)), RK_SUCCESS);
    VI_SAVE_FILE_INFO_S info{};
    info.bCfg = RK_TRUE;
    snprintf(info.aFilePath, sizeof(info.aFilePath), "/");
    snprintf(info.aFileName, sizeof(info.aFileName), "capture.nv12");
    // A size limit of three frames, 9216 bytes here.
    info.u32FileSize = 3 * frame_bytes;
    ASSERT_EQ(RK_MPI_VI_ChnSaveFile(0, 1, &info), RK_SUCCESS);
    const std::string path =
        program_sandbox_root().dir() + "/capture.nv12"; // "/" inside the sandbox root
    struct stat st {};
    // Waits until at least three frames are on disk.
    ASSERT_TRUE(test_wait::until(
        [&] { return stat(path.c_str(), &st) == 0 && st.st_size >= 3 * frame_bytes; },
        [&] { return path + " holds " + std::to_string(st.st_size) + " bytes"; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // room for a wrong fourth frame
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The file stops at exactly the size limit; no partial or extra frame is written.
    EXPECT_EQ(st.st_size, 3 * frame_bytes);
    std::ifstream in(path, std::ios::binary);
    std::vector<RK_U8> bytes(3 * frame_bytes);
    in.read(reinterpret_cast<char *>(bytes.data()), bytes.size());
    // Each saved frame starts at a frame boundary and shows the marker at its top-left.
    for (int f = 0; f < 3; ++f)
        EXPECT_TRUE(test_marker_at_top_left(bytes.data() + f * frame_bytes, w,
                                            mpi_test_sensor_marker_side(w, h)))
            << "frame " << f;
    snprintf(info.aFilePath, sizeof(info.aFilePath), "/no/such/dir");
    // A directory that does not exist makes the call fail.
    EXPECT_EQ(RK_MPI_VI_ChnSaveFile(0, 1, &info), kIllegal);
}

// A Y4M stream header: size, 30 frames a second, progressive, square samples, 4:2:0 chroma.
std::string y4m_header(RK_U32 width, RK_U32 height)
{
    return "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) +
           " F30:1 Ip A1:1 C420jpeg\n";
}

// One 4:2:0 picture of flat planes.
std::string y4m_flat_picture(RK_U32 width, RK_U32 height, RK_U8 y, RK_U8 u, RK_U8 v)
{
    // Each chroma plane has a sample per 2x2 block, rounding odd sizes up: 8x4 gives 4x2=8
    // samples.
    const size_t chroma = static_cast<size_t>((width + 1) / 2) * ((height + 1) / 2);
    // Planar order as Y4M stores it: the luma plane, then the whole U plane, then the whole V
    // plane.
    return "FRAME\n" + std::string(static_cast<size_t>(width) * height, static_cast<char>(y)) +
           std::string(chroma, static_cast<char>(u)) + std::string(chroma, static_cast<char>(v));
}

TEST_F(CameraInput, Y4mFileFeedsTheSensorInALoop)
{
    // Two 8x4 pictures of flat luma 50 and 150, scaled up to the channel's 16x8.
    const std::string path = program_sandbox_root().dir() + "/sensor.y4m";
    {
        std::ofstream out(path, std::ios::binary);
        out << y4m_header(8, 4);
        for (RK_U8 luma : {50, 150})
            out << y4m_flat_picture(8, 4, luma, 90, 200);
    }
    // The variable only needs to be set while the sensor is brought up; it is removed at once so
    // later tests use the usual picture.
    setenv("PANEL_SENSOR1_Y4M", path.c_str(), 1);
    // Four buffers on a 16x8 channel, twice the file's size in each direction.
    const RK_S32 up = test_vi_bring_up(1, 1, test_vi_attr(16, 8, 4));
    unsetenv("PANEL_SENSOR1_Y4M");
    ASSERT_EQ(up, RK_SUCCESS);
    for (int i = 0; i < 4; ++i) {
        VIDEO_FRAME_INFO_S frame{};
        ASSERT_EQ(RK_MPI_VI_GetChnFrame(1, 1, &frame, kFrameWaitMs), RK_SUCCESS);
        const RK_U8 *p = frame_pixels(frame);
        // The two pictures alternate with the frame number: even numbers show the first picture,
        // luma 50, odd numbers the second, luma 150, so the file is read again from its start
        // after its end.
        const int expected = frame.stVFrame.u32TimeRef % 2 == 0 ? 50 : 150;
        EXPECT_EQ(p[0], expected);
        // The last luma sample, so the whole plane was scaled up, not just its corner.
        EXPECT_EQ(p[16 * 8 - 1], expected);
        // In a 16x8 NV12 frame the first chroma pair starts at byte 128, U then V.
        EXPECT_EQ(p[16 * 8], 90);      // U
        EXPECT_EQ(p[16 * 8 + 1], 200); // V
        EXPECT_EQ(RK_MPI_VI_ReleaseChnFrame(1, 1, &frame), RK_SUCCESS);
    }
}

TEST_F(CameraInput, Y4mPicturesOfAnySizeReachTheChannelAtItsSizeSampleForSample)
{
    // A picture of cells, one value each, whose number fits both sizes: every sample of
    // the channel's frame shows the value of its cell, in the luma and both chroma planes.
    struct Case {
        const char *what;
        RK_U32 file_w, file_h, chn_w, chn_h;
    };
    const Case cases[] = {
        {"the channel's size", 16, 8, 16, 8},
        {"half the size", 8, 4, 16, 8},
        {"twice the size", 32, 16, 16, 8},
        {"a sixth of the size", 8, 4, 48, 24},
    };
    auto cell_value = [](RK_U32 plane, RK_U32 cx, RK_U32 cy) {
        // Distinct values from 16 to 235 per plane and cell: plane 0, cell (1,0) gives 23.
        return static_cast<RK_U8>(16 + (plane * 53 + cx * 7 + cy * 31) % 220);
    };
    const std::string path = program_sandbox_root().dir() + "/cells.y4m";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Plane 0 is luma, 1 and 2 the chroma planes at half the size.
        auto plane_w = [](RK_U32 w, RK_U32 plane) { return plane == 0 ? w : w / 2; };
        auto plane_h = [](RK_U32 h, RK_U32 plane) { return plane == 0 ? h : h / 2; };
        {
            std::ofstream out(path, std::ios::binary);
            out << y4m_header(c.file_w, c.file_h) << "FRAME\n";
            for (RK_U32 plane = 0; plane < 3; ++plane) {
                const RK_U32 w = plane_w(c.file_w, plane), h = plane_h(c.file_h, plane);
                // The cell grid is the smaller of the two sizes, so every cell covers one or more
                // whole samples in both the file and the channel: writing 32x16 for a 16x8
                // channel, file samples 0 and 1 both map to cell 0.
                const RK_U32 cells_w = std::min(w, plane_w(c.chn_w, plane));
                const RK_U32 cells_h = std::min(h, plane_h(c.chn_h, plane));
                for (RK_U32 y = 0; y < h; ++y)
                    for (RK_U32 x = 0; x < w; ++x)
                        out.put(
                            static_cast<char>(cell_value(plane, x * cells_w / w, y * cells_h / h)));
            }
        }
        setenv("PANEL_SENSOR1_Y4M", path.c_str(), 1);
        const VI_CHN_ATTR_S attr = test_vi_attr(c.chn_w, c.chn_h, 2);
        // From the second case on, device 1 is still enabled from the case before and only its
        // channel was disabled, so only channel attributes are set and the channel enabled.
        const RK_S32 up = RK_MPI_VI_GetDevIsEnable(1) == RK_SUCCESS
                              ? RK_MPI_VI_SetChnAttr(1, 1, &attr) | RK_MPI_VI_EnableChn(1, 1)
                              : test_vi_bring_up(1, 1, attr);
        unsetenv("PANEL_SENSOR1_Y4M");
        ASSERT_EQ(up, RK_SUCCESS);
        VIDEO_FRAME_INFO_S frame{};
        ASSERT_EQ(RK_MPI_VI_GetChnFrame(1, 1, &frame, kFrameWaitMs), RK_SUCCESS);
        const RK_U8 *pixels = frame_pixels(frame);
        ASSERT_NE(pixels, nullptr);
        int wrong = 0;
        std::string first_wrong;
        for (RK_U32 plane = 0; plane < 3; ++plane) {
            const RK_U32 w = plane_w(c.chn_w, plane), h = plane_h(c.chn_h, plane);
            // The channel's samples map to the same cells the file was written with: for a file
            // half the size, channel samples 0 and 1 read cell 0.
            const RK_U32 cells_w = std::min(w, plane_w(c.file_w, plane));
            const RK_U32 cells_h = std::min(h, plane_h(c.file_h, plane));
            for (RK_U32 y = 0; y < h; ++y)
                for (RK_U32 x = 0; x < w; ++x) {
                    // NV12: the luma plane, then U and V interleaved row by row.
                    const RK_U8 got =
                        plane == 0 ? pixels[y * c.chn_w + x]
                                   : pixels[c.chn_w * c.chn_h + y * c.chn_w + 2 * x + plane - 1];
                    const RK_U8 want = cell_value(plane, x * cells_w / w, y * cells_h / h);
                    // Keeps only the first mismatch for the failure message while counting all of
                    // them.
                    if (got != want && wrong++ == 0)
                        first_wrong = "plane " + std::to_string(plane) + " at (" +
                                      std::to_string(x) + ", " + std::to_string(y) +
                                      "): " + std::to_string(got) + ", not " + std::to_string(want);
                }
        }
        EXPECT_EQ(wrong, 0) << first_wrong;
        EXPECT_EQ(RK_MPI_VI_ReleaseChnFrame(1, 1, &frame), RK_SUCCESS);
        // Disabling the channel lets the next case set new attributes on the same pipe.
        ASSERT_EQ(RK_MPI_VI_DisableChn(1, 1), RK_SUCCESS);
    }
}

// A Y4M stream through a FIFO: the sensor waits in its reading for each picture that
// the test has not written yet, as a sensor whose drawing is slow would, so the test
// decides how late the capture thread gets. Picture n has flat luma n.
class SlowY4mFeed {
  public:
    // Opens a FIFO and writes the Y4M header at once; later pictures are written only when
    // write_pictures is called.
    SlowY4mFeed(const std::string &path, RK_U32 width, RK_U32 height)
        : width_(width), height_(height)
    {
        // Removes any file left at the path, since mkfifo does not replace one.
        unlink(path.c_str());
        // Read-write, so neither end's opening waits for the other.
        if (mkfifo(path.c_str(), 0600) == 0)
            fd_ = open(path.c_str(), O_RDWR | O_CLOEXEC);
        // If the FIFO could not be made or opened, fd_ stays -1 and ok() reports it.
        if (fd_ >= 0)
            put(y4m_header(width, height));
    }
    // The sensor reads the end of the file and goes back to its test picture.
    ~SlowY4mFeed()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    // The test must check this before using the feed; writes on a failed feed do nothing.
    bool ok() const { return fd_ >= 0; }

    void write_pictures(int first, int count)
    {
        // Pictures first to first+count-1, each with flat luma equal to its number and neutral
        // chroma.
        for (int n = first; n < first + count; ++n)
            put(y4m_flat_picture(width_, height_, static_cast<RK_U8>(n), 128, 128));
    }

  private:
    void put(const std::string &bytes)
    {
        // Writes until all bytes are out, since write may take only part of them.
        for (size_t done = 0; done < bytes.size();) {
            const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
            // On a failed write the rest of the bytes is dropped without a report.
            if (n <= 0)
                return;
            done += static_cast<size_t>(n);
        }
    }

    // The picture size given to the header, reused for every picture.
    const RK_U32 width_;
    const RK_U32 height_;
    int fd_ = -1;
};

// Microseconds on the steady clock, compared with the frames' u64PTS to see how late each frame
// was taken.
RK_U64 monotonic_us()
{
    return static_cast<RK_U64>(std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

TEST_F(CameraInput, LateFramesKeepTheTimeStampsOfTheirTicks)
{
    const RK_U32 w = 16, h = 8;
    constexpr int kPictures = 30;
    const std::string path = program_sandbox_root().dir() + "/slow-sensor.y4m";
    SlowY4mFeed feed(path, w, h);
    ASSERT_TRUE(feed.ok()) << path;
    setenv("PANEL_SENSOR0_Y4M", path.c_str(), 1);
    // Eight buffers, so the burst of late pictures can queue without drops while the test polls.
    const RK_S32 up = test_vi_bring_up(0, 1, test_vi_attr(w, h, 8));
    unsetenv("PANEL_SENSOR0_Y4M");
    ASSERT_EQ(up, RK_SUCCESS);
    // Five pictures on time; then the sensor is held up for 300 ms (late for about
    // nine ticks, it catches up in a burst), then for 1.2 s (it skips the ticks missed).
    std::thread writer([&feed] {
        feed.write_pictures(0, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        feed.write_pictures(5, 15);
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        feed.write_pictures(20, kPictures - 20);
    });
    struct Seen {
        int picture;
        RK_U64 pts;
        RK_U64 taken_us;
    };
    std::vector<Seen> seen;
    const bool all = test_wait::until(
        [&] {
            VIDEO_FRAME_INFO_S frame{};
            // Takes every queued frame and notes the picture it shows, its stamp and when it was
            // taken.
            while (RK_MPI_VI_GetChnFrame(0, 1, &frame, 0) == RK_SUCCESS) {
                const RK_U64 taken = monotonic_us();
                const RK_U8 *pixels = frame_pixels(frame);
                seen.push_back(
                    Seen{pixels != nullptr ? pixels[0] : -1, frame.stVFrame.u64PTS, taken});
                RK_MPI_VI_ReleaseChnFrame(0, 1, &frame);
            }
            // Done once the last picture has arrived.
            return !seen.empty() && seen.back().picture == kPictures - 1;
        },
        [&] { return std::to_string(seen.size()) + " frames taken"; });
    writer.join();
    ASSERT_TRUE(all);
    int burst = 0; // frames of the catching up, taken after their tick's successor was due
    for (size_t i = 1; i < seen.size(); ++i) {
        SCOPED_TRACE("picture " + std::to_string(seen[i].picture) + " after " +
                     std::to_string(seen[i - 1].picture));
        // Stamps must rise strictly from frame to frame.
        ASSERT_GT(seen[i].pts, seen[i - 1].pts);
        // Stamps are whole thirtieths of a second apart, to a microsecond's rounding.
        const long long gap = static_cast<long long>(seen[i].pts - seen[i - 1].pts);
        // Rounds the gap to the nearest whole tick: a gap of 33333 us gives 999990/1000000,
        // rounded to 1 tick.
        const long long ticks = (gap * 30 + 500000) / 1000000;
        EXPECT_GE(ticks, 1) << gap << " us";
        // A gap of 66667 us is 2 ticks with 2000010 against 2000000, a difference of 10, within
        // the allowed 30.
        EXPECT_LE(std::llabs(gap * 30 - ticks * 1000000), 30) << gap << " us";
        // A frame's stamp is its tick's time, which must not lie after the moment it was taken.
        EXPECT_LE(seen[i].pts, seen[i].taken_us) << "stamped after it was taken";
        // Counts pictures of the second batch taken more than one tick, 33333 us, after their
        // stamp.
        burst += seen[i].picture >= 5 && seen[i].picture < 20 &&
                 seen[i].taken_us - seen[i].pts > 1000000 / 30;
    }
    EXPECT_GT(burst, 0) << "the sensor was never late";
}

using CameraInputShutdown = MediaFrameworkTest;

TEST_F(CameraInputShutdown, ExitStopsCapturesAndFreesEveryBlockAndDescriptor)
{
    // The framework is stopped first, so the descriptor count leaves out those it holds while
    // running.
    ASSERT_EQ(RK_MPI_SYS_Exit(), RK_SUCCESS); // descriptors counted with the framework down
    const int fds_before = open_fd_count();
    ASSERT_EQ(RK_MPI_SYS_Init(), RK_SUCCESS);
    ASSERT_EQ(test_vi_bring_up(0, 1, test_vi_attr(320, 180, 3)), RK_SUCCESS);
    ASSERT_EQ(test_vi_bring_up(1, 1, test_vi_attr(320, 180, 3)), RK_SUCCESS);
    VIDEO_FRAME_INFO_S held{};
    // One frame stays held through the exit, so exit must also free the blocks of frames still
    // held.
    ASSERT_EQ(RK_MPI_VI_GetChnFrame(1, 1, &held, kFrameWaitMs), RK_SUCCESS);
    EXPECT_EQ(mpi_test_vi_captures_running(), 2);
    ASSERT_EQ(RK_MPI_SYS_Exit(), RK_SUCCESS);
    // Exit stops both captures and frees every block and the descriptors the framework opened.
    EXPECT_EQ(mpi_test_vi_captures_running(), 0);
    EXPECT_EQ(mpi_test_block_count(), 0u);
    EXPECT_EQ(open_fd_count(), fds_before);
    // A fresh start finds every device unconfigured again.
    ASSERT_EQ(RK_MPI_SYS_Init(), RK_SUCCESS);
    VI_DEV_ATTR_S attr{};
    EXPECT_EQ(RK_MPI_VI_GetDevAttr(0, &attr), kNotConfig);
    // The restart leaves pipe 1 down, so getting from it is refused.
    EXPECT_EQ(RK_MPI_VI_GetChnFrame(1, 1, &held, 0), kNotPerm);
}

TEST_F(CameraInput, InjectedFaultIsReturnedAndChangesNothing)
{
    // Makes RK_MPI_VI_EnableDev return the given code instead of doing its work.
    fault_inject("RK_MPI_VI_EnableDev", 0x1234);
    VI_DEV_ATTR_S attr{};
    ASSERT_EQ(RK_MPI_VI_SetDevAttr(0, &attr), RK_SUCCESS);
    EXPECT_EQ(RK_MPI_VI_EnableDev(0), 0x1234);
    // The failed enable left the device disabled.
    EXPECT_NE(RK_MPI_VI_GetDevIsEnable(0), RK_SUCCESS);
    // The injected fault hit one call only; the next enable goes through.
    EXPECT_EQ(RK_MPI_VI_EnableDev(0), RK_SUCCESS);
}

} // namespace
