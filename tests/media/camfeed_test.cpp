/*
 * Tests the camera-input wrapper against the test media framework. Each test builds a VI context,
 * calls rockit_init_vi, rockit_create_vi, rockit_start_vi or rockit_destroy_vi, and checks three
 * things: the return code, the log lines captured from standard output, and the framework's
 * device, bind and channel state. fault_inject makes a named framework call fail, and
 * fault_pending shows whether an armed fault was consumed, which tells whether that step ran.
 */
#include "camfeed.h"
#include "fault_inject.h"
#include "media_framework.h"
#include "media_test_util.h"
#include "mpi_testing.h"
#include "output_capture.h"
#include "test_wait.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

namespace {

constexpr RK_S32 kFrameWaitMs = test_wait::kDeadlineMs;

// This is what create returns for an already-enabled channel and what a second destroy returns.
constexpr RK_S32 kNotPerm = RK_ERR_MAKE(RK_ID_VI, RK_ERR_NOT_PERM);

class CameraInputWrapper : public MediaFrameworkTest {
  protected:
    // Camera `cam` on channel 1 at 1920x1080, as the display path fills it.
    static VI_CTX_S display_ctx(int cam)
    {
        // Value-initialised, so every field the helper does not set starts at zero; device and
        // pipe share the camera number.
        VI_CTX_S vi{};
        vi.dev_id = vi.pipe_id = cam;
        vi.chn_id = 1;
        vi.chn_attr.stSize = SIZE_S{1920, 1080};
        // The result is not checked here; the first test covers init.
        rockit_init_vi(&vi);
        return vi;
    }
};

TEST_F(CameraInputWrapper, InitWritesTheCaptureDefaultsAndNothingElse)
{
    VI_CTX_S vi{};
    vi.dev_id = 7;
    vi.chn_attr.stSize = SIZE_S{1920, 1080};
    strcpy(vi.chn_attr.stIspOpt.aEntityName, "rkisp_mainpath");
    // The copy is taken before init, so init changing any field other than the six set below makes
    // the memcmp fail.
    VI_CTX_S expected = vi;
    expected.chn_attr.enPixelFormat = RK_FMT_YUV420SP;
    expected.chn_attr.enCompressMode = COMPRESS_MODE_NONE;
    expected.chn_attr.u32Depth = 1;
    expected.chn_attr.stFrameRate = FRAME_RATE_CTRL_S{-1, -1};
    expected.chn_attr.stIspOpt.u32BufCount = 2;
    expected.chn_attr.stIspOpt.enMemoryType = VI_V4L2_MEMORY_TYPE_DMABUF;
    EXPECT_EQ(rockit_init_vi(&vi), 0);
    EXPECT_EQ(memcmp(&vi, &expected, sizeof(vi)), 0);
    // Pins the numeric value of the memory-type enumerator as well as its name.
    EXPECT_EQ(expected.chn_attr.stIspOpt.enMemoryType, 4);
}

TEST_F(CameraInputWrapper, CreateBringsAFreshCameraUpOnItsOwnPipe)
{
    const VI_CTX_S vi = display_ctx(1);
    const VI_CTX_S before = vi;
    const std::string out = capture_output([&] { EXPECT_EQ(rockit_create_vi(&vi), 0); }).out;
    EXPECT_EQ(occurrences(out, "already"), 0) << out;
    EXPECT_EQ(occurrences(out, "RK_MPI_VI_EnableChn 1 1 1"), 1) << out; // level 5
    // create takes a const pointer; this shows the context came back unchanged.
    EXPECT_EQ(memcmp(&vi, &before, sizeof(vi)), 0);
    EXPECT_EQ(RK_MPI_VI_GetDevIsEnable(1), RK_SUCCESS);
    VI_DEV_BIND_PIPE_S bind{};
    ASSERT_EQ(RK_MPI_VI_GetDevBindPipe(1, &bind), RK_SUCCESS);
    EXPECT_EQ(bind.u32Num, 1u);
    EXPECT_EQ(bind.PipeId[0], 1);
    VIDEO_FRAME_INFO_S frame{};
    // A frame within the deadline shows the channel is actually streaming, not just enabled.
    ASSERT_EQ(RK_MPI_VI_GetChnFrame(1, 1, &frame, kFrameWaitMs), RK_SUCCESS);
    EXPECT_EQ(frame.stVFrame.u32Width, 1920u);
    EXPECT_EQ(RK_MPI_VI_ReleaseChnFrame(1, 1, &frame), RK_SUCCESS);
}

TEST_F(CameraInputWrapper, SecondCreateSkipsDeviceStepsAndReportsTheChannel)
{
    const VI_CTX_S vi = display_ctx(0);
    ASSERT_EQ(rockit_create_vi(&vi), 0);
    // If create reached these steps it would consume the faults and fault_pending would fall below
    // 2.
    fault_inject("RK_MPI_VI_SetDevBindPipe", -1); // must not be reached
    fault_inject("RK_MPI_VI_EnableDev", -1);
    int ret = 0;
    const std::string out = capture_output([&] { ret = rockit_create_vi(&vi); }).out;
    EXPECT_EQ(ret, RK_ERR_MAKE(RK_ID_VI, RK_ERR_NOT_PERM)); // attributes of an enabled channel
    EXPECT_EQ(occurrences(out, "RK_MPI_VI_SetDevAttr already"), 1) << out;
    EXPECT_EQ(occurrences(out, "RK_MPI_VI_EnableDev already"), 1) << out;
    EXPECT_EQ(occurrences(out, "RK_MPI_VI_SetChnAttr " + media_hex(ret)), 1) << out;
    EXPECT_EQ(fault_pending(), 2u);

    // With the channel down, the second set-up enables it again.
    ASSERT_EQ(RK_MPI_VI_DisableChn(0, 1), RK_SUCCESS);
    // With the channel disabled, SetChnAttr is no longer refused, so create succeeds while the
    // device steps are still skipped.
    EXPECT_EQ(rockit_create_vi(&vi), 0);
    EXPECT_EQ(fault_pending(), 2u);
}

TEST_F(CameraInputWrapper, FailingStepReturnsItsCodeAfterItsLineAndUndoesNothing)
{
    struct Case {
        const char *op;
        const char *line;
        bool dev_enabled_after; // the steps before stay done
    };
    // The entries follow the order of create's steps, so the device is enabled after a failure
    // only when the failing step comes after EnableDev.
    const Case cases[] = {
        {"RK_MPI_VI_SetDevAttr", "RK_MPI_VI_SetDevAttr ", false},
        {"RK_MPI_VI_EnableDev", "RK_MPI_VI_EnableDev ", false},
        {"RK_MPI_VI_SetDevBindPipe", "RK_MPI_VI_SetDevBindPipe ", true},
        {"RK_MPI_VI_SetChnAttr", "RK_MPI_VI_SetChnAttr ", true},
        {"RK_MPI_VI_EnableChn", "RK_MPI_VI_EnableChn ", true},
    };
    // Incremented before each injection, so each case gets its own code; the first case gets
    // 0xA0088041.
    RK_S32 code = static_cast<RK_S32>(0xA0088040u);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.op);
        // Restarting the framework gives each case a camera that is down again.
        ASSERT_NO_FATAL_FAILURE(restart_framework());
        const VI_CTX_S vi = display_ctx(1);
        fault_inject(c.op, ++code);
        const std::string out = capture_output([&] { EXPECT_EQ(rockit_create_vi(&vi), code); }).out;
        EXPECT_EQ(occurrences(out, c.line + media_hex(code)), 1) << out;
        EXPECT_EQ(RK_MPI_VI_GetDevIsEnable(1) == RK_SUCCESS, c.dev_enabled_after);
        VI_CHN_STATUS_S status{};
        RK_MPI_VI_QueryChnStatus(1, 1, &status);
        // No failing case ends with the channel enabled, because EnableChn is the last step or is
        // the step that failed.
        EXPECT_EQ(status.bEnable, RK_FALSE);
    }
}

TEST_F(CameraInputWrapper, SaveFileFlagCapturesTheChannelToAFile)
{
    VI_CTX_S vi = display_ctx(0);
    vi.save_file.bCfg = RK_TRUE;
    strcpy(vi.save_file.aFilePath, "/");
    strcpy(vi.save_file.aFileName, "cam0.nv12");
    // One NV12 frame: 1920*1080 bytes of luma plus half that of interleaved chroma, 3110400 bytes.
    vi.save_file.u32FileSize = 1920 * 1080 * 3 / 2;
    const std::string saved = capture_output([&] { EXPECT_EQ(rockit_create_vi(&vi), 0); }).out;
    EXPECT_EQ(occurrences(saved, "RK_MPI_VI_ChnSaveFile 0"), 1) << saved;
    struct stat st {};
    // "/" resolves inside the test program's sandbox root.
    EXPECT_EQ(stat(program_sandbox_root().path("/cam0.nv12").c_str(), &st), 0);

    // Disabling the channel lets the next create get past SetChnAttr and reach the save-file step.
    ASSERT_EQ(RK_MPI_VI_DisableChn(0, 1), RK_SUCCESS);
    strcpy(vi.save_file.aFilePath, "/missing/dir");
    int ret = 0;
    const std::string refused = capture_output([&] { ret = rockit_create_vi(&vi); }).out;
    // A directory that does not exist is refused with the illegal-parameter code, and that code is
    // logged in hex.
    EXPECT_EQ(ret, RK_ERR_MAKE(RK_ID_VI, RK_ERR_ILLEGAL_PARAM));
    EXPECT_EQ(occurrences(refused, "RK_MPI_VI_ChnSaveFile " + media_hex(ret)), 1) << refused;
}

TEST_F(CameraInputWrapper, StartAppliesTheContextsFreezeAndAlwaysSucceeds)
{
    const VI_CTX_S vi = display_ctx(1);
    ASSERT_EQ(rockit_create_vi(&vi), 0);
    ASSERT_EQ(RK_MPI_VI_SetChnFreeze(1, 1, RK_TRUE), RK_SUCCESS);
    VIDEO_FRAME_INFO_S frame{};
    while (RK_MPI_VI_GetChnFrame(1, 1, &frame, 0) == RK_SUCCESS)
        RK_MPI_VI_ReleaseChnFrame(1, 1, &frame);
    // display_ctx leaves freeze at RK_FALSE, so start unfreezes the channel.
    EXPECT_EQ(rockit_start_vi(&vi), 0);
    ASSERT_EQ(RK_MPI_VI_GetChnFrame(1, 1, &frame, kFrameWaitMs), RK_SUCCESS);
    RK_MPI_VI_ReleaseChnFrame(1, 1, &frame);
    fault_inject("RK_MPI_VI_SetChnFreeze", -1);
    // A failing SetChnFreeze does not change start's result.
    EXPECT_EQ(rockit_start_vi(&vi), 0);
}

TEST_F(CameraInputWrapper, DestroyDisablesTheChannelAndAlwaysLogsTheResult)
{
    const VI_CTX_S vi = display_ctx(0);
    ASSERT_EQ(rockit_create_vi(&vi), 0);
    std::string out = capture_output([&] { EXPECT_EQ(rockit_destroy_vi(&vi), 0); }).out;
    EXPECT_EQ(occurrences(out, "RK_MPI_VI_DisableChn pipe=0 ret:0"), 1) << out;
    // destroy disables only the channel, not the device.
    EXPECT_EQ(RK_MPI_VI_GetDevIsEnable(0), RK_SUCCESS); // the device stays up
    // The channel is already down, so the second destroy returns kNotPerm and logs it.
    out = capture_output([&] { EXPECT_EQ(rockit_destroy_vi(&vi), kNotPerm); }).out;
    EXPECT_EQ(occurrences(out, "RK_MPI_VI_DisableChn pipe=0 ret:" + media_hex(kNotPerm)), 1) << out;
}

} // namespace
