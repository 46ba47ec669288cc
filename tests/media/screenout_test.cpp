/*
 * Exercises the video output wrapper through its init, create, start and destroy calls and its
 * index-based accessors, checking both the log it prints and the state it leaves behind. The
 * fixture zeroes a ROCKIT_CTX_S of its own, points the global ctx at it and initialises its vo[1],
 * which the accessors reach as index 1. The calls must come in the order init, create, start,
 * destroy. fault_inject makes one named platform call fail with a chosen code. restart_framework
 * lets a loop repeat the whole sequence from a fresh framework. PANEL_MODE is cleared around every
 * test so the environment cannot change the expected panel size.
 */
#include "fault_inject.h"
#include "media_framework.h"
#include "media_test_util.h"
#include "mpi_testing.h"
#include "output_capture.h"
#include "screenout.h"
#include "test_wait.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// The code the platform returns when a channel is disabled a second time; the second teardown must
// return exactly this.
constexpr RK_S32 kLayerNotEnabled = RK_ERR_MAKE(RK_ID_VO, RK_ERR_NOT_PERM);

// The full log of a successful create, in order; the two %u take the layer width and height.
const char kCreateLines[] = "RK_MPI_VO_SetPubAttr success\n"
                            "RK_MPI_VO_Enable success\n"
                            "Get VoLayer 0 disp buf len is 3.\n"
                            "Agin Get VoLayer 0 disp buf len is 2.\n"
                            "RK_MPI_VO_GetPubAttr success\n"
                            "stLayerAttr W=%u, H=%u\n"
                            "RK_MPI_VO_BindLayer success\n"
                            "RK_MPI_VO_SetLayerAttr success\n"
                            "RK_MPI_VO_EnableLayer success\n"
                            "RK_MPI_VO_SetLayerCSC success\n"
                            "RK_MPI_VO_EnableChn success\n";

std::string create_lines(RK_U32 w, RK_U32 h)
{
    // Each %u is two characters and prints at most ten digits, so the text grows by at most 16
    // bytes; 32 spare bytes cover that.
    char text[sizeof(kCreateLines) + 32];
    snprintf(text, sizeof(text), kCreateLines, w, h);
    return text;
}

// The output context vo[1] of a record of the test's own, reached through ctx as the
// compositor reaches it.
class VideoOutputWrapper : public MediaFrameworkTest {
  protected:
    void SetUp() override
    {
        unsetenv("PANEL_MODE");
        ASSERT_NO_FATAL_FAILURE(MediaFrameworkTest::SetUp());
        // Resetting the record is needed because the accessors read any slot of it through ctx, so
        // stale values from a previous test would leak in.
        record_ = ROCKIT_CTX_S{};
        ctx = &record_;
        vo_ = &record_.vo[1];
        rockit_init_vo(vo_);
    }
    void TearDown() override
    {
        // ctx is cleared only after the framework is down, so no framework teardown step finds it
        // pointing at a destroyed record.
        MediaFrameworkTest::TearDown();
        ctx = nullptr;
        unsetenv("PANEL_MODE");
    }

    ROCKIT_CTX_S record_{};
    VO_CTX_S *vo_ = nullptr;
};

TEST_F(VideoOutputWrapper, InitAsksForTheDefaultConnectorAndMode)
{
    EXPECT_EQ(vo_->dev_id, 0);
    EXPECT_EQ(vo_->layer_id, 0);
    EXPECT_EQ(vo_->chn_id, 0);
    EXPECT_EQ(vo_->pub_attr.enIntfType, 0x20000);
    EXPECT_EQ(vo_->pub_attr.enIntfSync, 46);
}

TEST_F(VideoOutputWrapper, CreatePrintsEveryStepAndSizesTheLayerToThePanel)
{
    // With PANEL_MODE unset, the layer takes the 720x1280 panel size reported by the public
    // attributes.
    EXPECT_EQ(capture_output([&] { EXPECT_EQ(rockit_create_vo(vo_), 0); }).out,
              create_lines(720, 1280));
    EXPECT_EQ(vo_->disp_buf_len, 2u);
    EXPECT_EQ(vo_->pub_attr.stSyncInfo.u16Hact, 720);
    EXPECT_EQ(vo_->pub_attr.stSyncInfo.u16Vact, 1280);
    const VO_VIDEO_LAYER_ATTR_S &layer = vo_->layer_attr;
    EXPECT_EQ(layer.stDispRect.s32X, 0);
    EXPECT_EQ(layer.stDispRect.u32Width, 720u);
    EXPECT_EQ(layer.stDispRect.u32Height, 1280u);
    EXPECT_EQ(layer.stImageSize.u32Width, 720u);
    EXPECT_EQ(layer.stImageSize.u32Height, 1280u);
    EXPECT_EQ(layer.u32DispFrmRt, 25u);
    EXPECT_EQ(layer.enPixFormat, 0x10012);
    // Only the sum is checked: the four CSC values must add up to 200.
    EXPECT_EQ(vo_->csc.u32Luma + vo_->csc.u32Contrast + vo_->csc.u32Hue + vo_->csc.u32Satuature,
              200u);
    EXPECT_EQ(vo_->chn_attr.u32Priority, 1u);
    EXPECT_EQ(vo_->chn_attr.stRect.u32Width, 720u);
    EXPECT_EQ(vo_->chn_attr.stRect.u32Height, 1280u);
    RK_U32 len = 0;
    // The platform itself holds the buffer length of 2 that create set, not just the context.
    EXPECT_EQ(RK_MPI_VO_GetLayerDispBufLen(0, &len), RK_SUCCESS);
    EXPECT_EQ(len, 2u);
}

TEST_F(VideoOutputWrapper, ModeWithoutSizeFallsBackTo1024x600OnDeviceZero)
{
    // A mode string without a size makes create fall back to 1024x600, and the start, resolve and
    // frame accessors all report that size.
    setenv("PANEL_MODE", "0x0", 1);
    OutputCapture capture;
    ASSERT_EQ(rockit_create_vo(vo_), 0);
    EXPECT_EQ(capture.end().out, create_lines(1024, 600));
    ASSERT_EQ(rockit_start_vo(vo_), 0);
    int w = 0, h = 0;
    rockit_get_vo_resolve(1, &w, &h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 600);
    VIDEO_FRAME_INFO_S frame{};
    rockit_get_vo_frame(&frame, 1);
    EXPECT_EQ(frame.stVFrame.u32Width, 1024u);
    EXPECT_EQ(frame.stVFrame.u32Height, 600u);
    EXPECT_EQ(vo_->chn_attr.stRect.u32Width, 1024u);
    // Four bytes per pixel: 1024 × 600 × 4 = 2457600.
    EXPECT_EQ(RK_MPI_MB_GetSize(frame.stVFrame.pMbBlk), 1024u * 600 * 4);
}

TEST_F(VideoOutputWrapper, FailingStepPrintsItsLineReturnsItsCodeAndStops)
{
    struct Case {
        const char *op;
        int done_lines;   // success lines printed before the failing step
        // snprintf ignores the code when the line has no conversion, as in most cases here.
        const char *line; // its failure line (%x: the code, %d: the code in decimal)
    };
    // The cases follow the order in which create calls the steps. done_lines counts the log lines
    // printed before the step: GetPubAttr fails after 4 lines, while BindLayer fails after 6
    // because the GetPubAttr success line and the stLayerAttr line come in between.
    const Case cases[] = {
        {"RK_MPI_VO_SetPubAttr", 0, "RK_MPI_VO_SetPubAttr %x\n"},
        {"RK_MPI_VO_Enable", 1, "RK_MPI_VO_Enable err is %x\n"},
        {"RK_MPI_VO_GetLayerDispBufLen", 2, "Get display buf len failed with error code %d!\n"},
        {"RK_MPI_VO_SetLayerDispBufLen", 3, ""},
        {"RK_MPI_VO_GetPubAttr", 4, "RK_MPI_VO_GetPubAttr fail!\n"},
        {"RK_MPI_VO_BindLayer", 6, "RK_MPI_VO_BindLayer VoLayer = 0 error\n"},
        {"RK_MPI_VO_SetLayerAttr", 7, "RK_MPI_VO_SetLayerAttr VoLayer = 0 error\n"},
        {"RK_MPI_VO_EnableLayer", 8, "RK_MPI_VO_EnableLayer VoLayer = 0 error\n"},
        {"RK_MPI_VO_SetLayerCSC", 9, "RK_MPI_VO_SetLayerCSC error\n"},
        {"RK_MPI_VO_EnableChn", 10, "create layer 0 ch vo failed!\n"},
        {"RK_MPI_VO_SetChnAttr", 11, "create layer 0 ch vo failed!\n"},
    };
    const std::string all = create_lines(720, 1280);
    // The code goes up by one before each case, so each failure returns a code no other case uses.
    RK_S32 code = static_cast<RK_S32>(0xA0098040u);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.op);
        // Each case starts from a fresh framework and a re-initialised context, so steps done in
        // an earlier case cannot change this one's log.
        ASSERT_NO_FATAL_FAILURE(restart_framework());
        *vo_ = VO_CTX_S{};
        rockit_init_vo(vo_);
        fault_inject(c.op, ++code);
        const std::string out = capture_output([&] { EXPECT_EQ(rockit_create_vo(vo_), code); }).out;
        std::string expected;
        size_t at = 0;
        for (int i = 0; i < c.done_lines; ++i)
            at = all.find('\n', at) + 1;
        expected = all.substr(0, at);
        char failure[96];
        snprintf(failure, sizeof(failure), c.line, code);
        EXPECT_EQ(out, expected + failure);
    }
    // The steps before a failure stay done: here the enabled device.
    VO_PUB_ATTR_S pub{};
    // After the last case the device is still enabled, so enabling it again reports that it
    // already exists.
    EXPECT_EQ(RK_MPI_VO_Enable(0), RK_ERR_MAKE(RK_ID_VO, RK_ERR_EXIST));
    EXPECT_EQ(RK_MPI_VO_GetPubAttr(0, &pub), RK_SUCCESS);
}

TEST_F(VideoOutputWrapper, FailedSpliceModeIsIgnored)
{
    // A failing splice-mode call neither stops nor fails create; fault_pending at 0 shows the call
    // was made and its fault consumed.
    fault_inject("RK_MPI_VO_SetLayerSpliceMode", -1);
    EXPECT_EQ(rockit_create_vo(vo_), 0);
    EXPECT_EQ(fault_pending(), 0u);
}

TEST_F(VideoOutputWrapper, StartMakesTheGraphicsFrameBufferOfTheLayerSize)
{
    ASSERT_EQ(rockit_create_vo(vo_), 0);
    ASSERT_EQ(rockit_start_vo(vo_), 0);
    const VIDEO_FRAME_S &f = vo_->frame.stVFrame;
    // The graphics frame buffer is 720 × 1280 × 4 bytes, and its file descriptor is kept in the
    // context's fd field.
    EXPECT_EQ(RK_MPI_MB_GetSize(f.pMbBlk), 720u * 1280 * 4);
    EXPECT_EQ(vo_->fd, RK_MPI_MB_Handle2Fd(f.pMbBlk));
    EXPECT_EQ(f.u32Width, 720u);
    EXPECT_EQ(f.u32Height, 1280u);
    EXPECT_EQ(f.u32VirWidth, 720u);
    EXPECT_EQ(f.u32VirHeight, 1280u);
    EXPECT_EQ(f.enPixelFormat, 0x10012);
    EXPECT_EQ(rockit_get_vo_fd(1), vo_->fd);
    VIDEO_FRAME_INFO_S copy{};
    // The frame accessor copies the context's frame into the caller's struct and returns that
    // struct, so changing the copy leaves the context untouched.
    EXPECT_EQ(rockit_get_vo_frame(&copy, 1), &copy);
    EXPECT_EQ(memcmp(&copy, &vo_->frame, sizeof(copy)), 0);
    copy.stVFrame.u32Width = 1;
    EXPECT_EQ(vo_->frame.stVFrame.u32Width, 720u);
    // The buffer is what the output shows.
    EXPECT_EQ(RK_MPI_VO_SendFrame(0, 0, &vo_->frame, test_wait::kDeadlineMs), RK_SUCCESS);
}

TEST_F(VideoOutputWrapper, StartWithoutABufferLeavesTheContextAsItWas)
{
    ASSERT_EQ(rockit_create_vo(vo_), 0);
    // Snapshot taken after create so the comparison below shows start changed nothing when it
    // failed.
    const VO_CTX_S before = *vo_;
    for (const char *op : {"RK_MPI_VO_CreateGraphicsFrameBuffer", "RK_MPI_MB_Handle2Fd"}) {
        SCOPED_TRACE(op);
        fault_inject(op, -1);
        const std::string out = capture_output([&] { EXPECT_EQ(rockit_start_vo(vo_), -1); }).out;
        // op[7] is 'V' only for the RK_MPI_VO_ call; only a failed buffer creation prints a line,
        // while a failed Handle2Fd fails silently.
        EXPECT_EQ(out, op[7] == 'V' ? "can not create graphics frame buffer\n" : "");
        EXPECT_EQ(memcmp(&before, vo_, sizeof(before)), 0);
        EXPECT_EQ(mpi_test_block_count(), 0u); // no buffer left behind
    }
}

TEST_F(VideoOutputWrapper, AccessorsAnswerNothingWithoutAnOutput)
{
    int w = 5, h = 5;
    VIDEO_FRAME_INFO_S frame{};
    frame.stVFrame.u32Width = 9;
    // Index -1 is below the slots and 2 above the one set up; both get zero width and height, fd
    // -1 and a zeroed frame.
    for (int index : {-1, 2}) {
        rockit_get_vo_resolve(index, &w, &h);
        EXPECT_EQ(w + h, 0);
        EXPECT_EQ(rockit_get_vo_fd(index), -1);
        EXPECT_EQ(rockit_get_vo_frame(&frame, index), &frame);
        EXPECT_EQ(frame.stVFrame.u32Width, 0u);
    }
    // With no context at all the accessors give the same empty answers instead of reading through
    // ctx.
    ctx = nullptr;
    rockit_get_vo_resolve(1, &w, &h);
    EXPECT_EQ(w + h, 0);
    EXPECT_EQ(rockit_get_vo_fd(1), -1);
    EXPECT_EQ(rockit_get_vo_frame(&frame, 1)->stVFrame.pMbBlk, nullptr);
}

TEST_F(VideoOutputWrapper, TeardownTakesEverythingDownAndASecondOneStopsAtTheChannel)
{
    ASSERT_EQ(rockit_create_vo(vo_), 0);
    ASSERT_EQ(rockit_start_vo(vo_), 0);
    // Exactly one memory block, the frame buffer, exists after start and none after destroy.
    EXPECT_EQ(mpi_test_block_count(), 1u);
    EXPECT_EQ(rockit_destroy_vo(vo_), 0);
    EXPECT_EQ(mpi_test_block_count(), 0u);
    VO_PUB_ATTR_S pub{};
    EXPECT_EQ(RK_MPI_VO_Disable(0), RK_ERR_MAKE(RK_ID_VO, RK_ERR_NOT_PERM)); // already down

    // The second teardown: no second release, nothing after the channel.
    for (const char *op : {"RK_MPI_VO_DestroyGraphicsFrameBuffer", "RK_MPI_VO_DisableLayer",
                           "RK_MPI_VO_UnBindLayer", "RK_MPI_VO_Disable", "RK_MPI_VO_CloseFd"})
        fault_inject(op, -1);
    // The second teardown stops at DisableChn and returns its code; none of the five armed faults
    // is consumed, so no later step runs.
    const std::string out =
        capture_output([&] { EXPECT_EQ(rockit_destroy_vo(vo_), kLayerNotEnabled); }).out;
    EXPECT_EQ(occurrences(out, "RK_MPI_VO_DisableChn failed, ret = " + media_hex(kLayerNotEnabled)),
              1)
        << out;
    EXPECT_EQ(fault_pending(), 5u);
    // The public attributes can still be read after the device was disabled.
    EXPECT_EQ(RK_MPI_VO_GetPubAttr(0, &pub), RK_SUCCESS);
}

TEST_F(VideoOutputWrapper, FailingDisableStopsTheTeardown)
{
    struct Case {
        const char *op;
        const char *line;
    };
    const Case cases[] = {
        {"RK_MPI_VO_DisableChn", "RK_MPI_VO_DisableChn failed, ret = "},
        {"RK_MPI_VO_DisableLayer", "RK_MPI_VO_DisableLayer failed, ret = "},
        {"RK_MPI_VO_UnBindLayer", "RK_MPI_VO_UnBindLayer failed, ret = "},
        {"RK_MPI_VO_Disable", "RK_MPI_VO_Disable failed, ret = "},
    };
    // A distinct base so these codes cannot be mistaken for the create test's.
    RK_S32 code = static_cast<RK_S32>(0xA0098050u);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.op);
        ASSERT_NO_FATAL_FAILURE(restart_framework());
        *vo_ = VO_CTX_S{};
        rockit_init_vo(vo_);
        ASSERT_EQ(rockit_create_vo(vo_), 0);
        ASSERT_EQ(rockit_start_vo(vo_), 0);
        fault_inject(c.op, ++code);
        // Armed to show that a failed disable step keeps teardown from reaching CloseFd: it stays
        // the one pending fault.
        fault_inject("RK_MPI_VO_CloseFd", -1); // not reached
        const std::string out =
            capture_output([&] { EXPECT_EQ(rockit_destroy_vo(vo_), code); }).out;
        EXPECT_EQ(occurrences(out, c.line + media_hex(code)), 1) << out;
        EXPECT_EQ(fault_pending(), 1u);
        // The frame buffer is released even when a later disable step fails.
        EXPECT_EQ(mpi_test_block_count(), 0u);
        // Clears the CloseFd fault so it cannot fire in the next case.
        fault_clear_all();
    }
}

} // namespace
