/*
 * Tests the display path through the linkage module's pipe functions, using the test media
 * framework: two cameras, the output, shutdown, the shared ROCKIT_CTX_S record `ctx`, and its
 * allocation. SetUp frees the record and points the panel display at a file in the sandbox, so
 * each test starts as a new process would. It also counts open descriptors, so a leak can be
 * detected. bring_up follows the main program's order: camera 1, then camera 0, then the output.
 * Tests then read frames, the display file, its PNG snapshot, captured log lines and the record's
 * fields.
 */
#include "alloc_failure.h"
#include "fault_inject.h"
#include "linkage.h"
#include "media_framework.h"
#include "mpi_media_testing.h"
#include "mpi_testing.h"
#include "output_capture.h"
#include "process_counts.h"
#include "screenout.h"
#include "snapshot.h"
#include "test_wait.h"

#include <gtest/gtest.h>

#include <png.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr RK_S32 kFrameWaitMs = test_wait::kDeadlineMs;

class DisplayPath : public MediaFrameworkTest {
  protected:
    void SetUp() override
    {
        // A leftover PANEL_MODE from the environment could otherwise change how the output is set
        // up.
        unsetenv("PANEL_MODE");
        display_ = program_sandbox_root().dir() + "/panel.fb";
        setenv("PANEL_DISPLAY_FILE", display_.c_str(), 1);
        free(ctx); // every test starts as a fresh process does
        ctx = nullptr;
        // Counted before the framework starts, so the shutdown test can compare after
        // RK_MPI_SYS_Exit.
        fds_before_ = open_fd_count();
        MediaFrameworkTest::SetUp();
    }
    void TearDown() override
    {
        MediaFrameworkTest::TearDown();
        unsetenv("PANEL_DISPLAY_FILE");
    }

    // Both cameras and the output, in the order the main program sets them up.
    void bring_up()
    {
        ASSERT_EQ(rockit_pipe_get_video(1), 0);
        ASSERT_NE(ctx, nullptr);
        // Checked between the two calls because camera 0's set-up overwrites vi[1].
        EXPECT_EQ(ctx->vi[1].dev_id, 1);
        ASSERT_EQ(rockit_pipe_get_video(0), 0);
        ASSERT_EQ(rockit_pipe_start_vo(), 0);
    }

    std::string display_;
    int fds_before_ = 0;
};

// Reads the whole file as bytes; the vector is empty if the file cannot be opened.
std::vector<RK_U8> read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<RK_U8>(std::istreambuf_iterator<char>(in), {});
}

TEST_F(DisplayPath, BringUpInMainProgramOrderLeavesTheRecordNamingTheLastCamera)
{
    ASSERT_NO_FATAL_FAILURE(bring_up());

    // vi[1] names the last camera set up; the first slots stay empty.
    const VI_CTX_S &vi = ctx->vi[1];
    // Camera 0 was set up last, so vi[1] now holds its context.
    EXPECT_EQ(vi.dev_id, 0);
    EXPECT_EQ(vi.pipe_id, 0);
    EXPECT_EQ(vi.chn_id, 1);
    EXPECT_EQ(vi.freeze, RK_FALSE);
    EXPECT_EQ(vi.chn_attr.stSize.u32Width, 1920u);
    EXPECT_EQ(vi.chn_attr.stSize.u32Height, 1080u);
    EXPECT_EQ(vi.chn_attr.stIspOpt.u32BufCount, 2u);
    EXPECT_EQ(vi.bind_pipe.u32Num, 0u);
    const VO_CTX_S &vo = ctx->vo[1];
    EXPECT_EQ(vo.layer_attr.stImageSize.u32Width, 720u);
    EXPECT_EQ(vo.layer_attr.stImageSize.u32Height, 1280u);
    EXPECT_EQ(vo.disp_buf_len, 2u);
    EXPECT_GE(vo.fd, 0);
    const ROCKIT_CTX_S zero{};
    // Comparing against a zero-initialised record shows that slot 0 of each array was never
    // written.
    EXPECT_EQ(memcmp(&ctx->vi[0], &zero.vi[0], sizeof(zero.vi[0])), 0);
    EXPECT_EQ(memcmp(&ctx->vo[0], &zero.vo[0], sizeof(zero.vo[0])), 0);
}

TEST_F(DisplayPath, ChannelOneOfEachPipeDeliversItsOwnSensorsPicture)
{
    ASSERT_NO_FATAL_FAILURE(bring_up());

    for (int cam : {0, 1}) {
        SCOPED_TRACE(cam);
        VIDEO_FRAME_INFO_S frame{};
        ASSERT_EQ(RK_MPI_VI_GetChnFrame(cam, 1, &frame, kFrameWaitMs), RK_SUCCESS);
        // The luma plane starts the block with a row stride of 1920, so (400,1000) is byte
        // 1920400.
        const auto *y = static_cast<const RK_U8 *>(RK_MPI_MB_Handle2VirAddr(frame.stVFrame.pMbBlk));
        for (RK_U32 x : {400u, 1000u, 1500u}) {
            RK_U8 mine[3], other[3];
            mpi_test_sensor_pixel(cam, 1920, 1080, x, 1000, mine);
            mpi_test_sensor_pixel(1 - cam, 1920, 1080, x, 1000, other);
            EXPECT_EQ(y[1000 * 1920 + x], mine[0]);
            // The two sensors must differ at the same spot, otherwise the equality above could not
            // tell the cameras apart.
            EXPECT_NE(mine[0], other[0]);
        }
        EXPECT_EQ(RK_MPI_VI_ReleaseChnFrame(cam, 1, &frame), RK_SUCCESS);
    }
}

TEST_F(DisplayPath, GraphicsFrameSentAsTheCompositorDoesComesBackFromTheDisplayFileAndItsPng)
{
    ASSERT_NO_FATAL_FAILURE(bring_up());

    int w = 0, h = 0;
    rockit_get_vo_resolve(1, &w, &h);
    VIDEO_FRAME_INFO_S out{};
    rockit_get_vo_frame(&out, 1);
    auto *bgra = static_cast<RK_U8 *>(RK_MPI_MB_Handle2VirAddr(out.stVFrame.pMbBlk));
    // B is the index's low byte, G the row's low byte, and R cycles 200..194. For example, with
    // w=720, i=723 gives B 211, G 1, R 198.
    for (int i = 0; i < w * h; ++i) {
        bgra[i * 4 + 0] = static_cast<RK_U8>(i);           // B
        bgra[i * 4 + 1] = static_cast<RK_U8>(i / w);       // G
        bgra[i * 4 + 2] = static_cast<RK_U8>(200 - i % 7); // R
        bgra[i * 4 + 3] = 0xFF;
    }
    ASSERT_EQ(RK_MPI_VO_SendFrame(0, 0, &out, kFrameWaitMs), RK_SUCCESS);
    const std::vector<RK_U8> file = read_file(display_);
    // A 64-byte header followed by one BGRA frame; for example, 720x1280 gives 3686464 bytes.
    ASSERT_EQ(file.size(), 64u + static_cast<size_t>(w) * h * 4);
    EXPECT_EQ(memcmp(file.data() + 64, bgra, file.size() - 64), 0);
    EXPECT_EQ(file[24], 1); // one frame shown

    const std::string png = program_sandbox_root().dir() + "/panel.png";
    std::string error;
    ASSERT_EQ(panel_snapshot_write(display_.c_str(), png.c_str(), &error), 0) << error;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, png.c_str()), 0);
    // Set after reading the header, so libpng converts to three bytes per pixel while decoding.
    image.format = PNG_FORMAT_RGB;
    ASSERT_EQ(image.width, static_cast<png_uint_32>(w));
    ASSERT_EQ(image.height, static_cast<png_uint_32>(h));
    std::vector<RK_U8> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0);
    // The samples are the first pixels, both ends of the first row boundary, a middle pixel and
    // the last pixel.
    for (int i : {0, 1, w - 1, w, w * h / 2 + 3, w * h - 1}) {
        SCOPED_TRACE(i);
        // The PNG is RGB, so it holds the BGRA bytes with B and R swapped and alpha dropped.
        EXPECT_EQ(rgb[i * 3 + 0], bgra[i * 4 + 2]);
        EXPECT_EQ(rgb[i * 3 + 1], bgra[i * 4 + 1]);
        EXPECT_EQ(rgb[i * 3 + 2], bgra[i * 4 + 0]);
    }
}

TEST_F(DisplayPath, ShutdownInMainProgramOrderReleasesEveryBlockAndDescriptor)
{
    ASSERT_NO_FATAL_FAILURE(bring_up());

    const std::string first = capture_output([&] { rockit_pipe_stop_video(1); }).out;
    EXPECT_EQ(occurrences(first, "failed"), 0) << first;
    // Stopping camera 1 takes down only its device; camera 0 stays up.
    EXPECT_EQ(RK_MPI_VI_GetDevIsEnable(1) == RK_SUCCESS, false);
    EXPECT_EQ(RK_MPI_VI_GetDevIsEnable(0), RK_SUCCESS);
    const std::string second = capture_output([&] { rockit_pipe_stop_video(0); }).out;
    // Stopping camera 0 also disables the output, which logs exactly this one failure line.
    EXPECT_EQ(occurrences(second, "RK_MPI_VO_DisableChn failed, ret = a0098009"), 1) << second;
    EXPECT_EQ(RK_MPI_VI_GetDevIsEnable(0) == RK_SUCCESS, false);
    // All media blocks are returned and no capture thread is left, even before the framework
    // exits.
    EXPECT_EQ(mpi_test_block_count(), 0u);
    EXPECT_EQ(mpi_test_vi_captures_running(), 0);
    ASSERT_EQ(RK_MPI_SYS_Exit(), RK_SUCCESS);
    EXPECT_EQ(mpi_test_block_count(), 0u);
    // The descriptor count is back to its value before set-up, so nothing was left open.
    EXPECT_EQ(open_fd_count(), fds_before_);
    EXPECT_NE(ctx, nullptr); // the record stays
    // Brings the framework back up after the exit above.
    ASSERT_EQ(RK_MPI_SYS_Init(), RK_SUCCESS);
}

TEST_F(DisplayPath, SecondSetUpOfACameraLogsAlreadyAndReturnsTheChannelResult)
{
    ASSERT_EQ(rockit_pipe_get_video(1), 0);
    fault_inject("RK_MPI_VI_SetDevBindPipe", -1); // a second bind would fail
    int ret = 0;
    const std::string out = capture_output([&] { ret = rockit_pipe_get_video(1); }).out;
    EXPECT_EQ(ret, RK_ERR_MAKE(RK_ID_VI, RK_ERR_NOT_PERM));
    EXPECT_EQ(occurrences(out, "RK_MPI_VI_SetDevAttr already"), 1) << out;
    EXPECT_EQ(occurrences(out, "RK_MPI_VI_EnableDev already"), 1) << out;
    EXPECT_EQ(occurrences(out, "create vi failed: " + std::to_string(ret)), 1) << out;
    // The fault is still pending, so the bind step was skipped.
    EXPECT_EQ(fault_pending(), 1u);
}

TEST_F(DisplayPath, FailingStepReturnsItsCodeAfterItsLineWithNothingUndone)
{
    ASSERT_EQ(rockit_pipe_get_video(1), 0);
    fault_inject("RK_MPI_VI_EnableChn", static_cast<RK_S32>(0xA0088041u));
    std::string out = capture_output([&] {
                          EXPECT_EQ(rockit_pipe_get_video(0), static_cast<RK_S32>(0xA0088041u));
                      }).out;
    const std::string vi_line =
        "create vi failed: " + std::to_string(static_cast<RK_S32>(0xA0088041u));
    // If the step line is missing, find returns npos, which fails this comparison; the next check
    // covers a missing summary line.
    EXPECT_LT(out.find("RK_MPI_VI_EnableChn a0088041"), out.find(vi_line)) << out;
    EXPECT_NE(out.find(vi_line), std::string::npos) << out;
    EXPECT_EQ(RK_MPI_VI_GetDevIsEnable(0), RK_SUCCESS); // enabled in the failing call, kept
    VIDEO_FRAME_INFO_S frame{};
    ASSERT_EQ(RK_MPI_VI_GetChnFrame(1, 1, &frame, kFrameWaitMs), RK_SUCCESS); // camera 1 stays up
    RK_MPI_VI_ReleaseChnFrame(1, 1, &frame);

    fault_inject("RK_MPI_VO_EnableLayer", static_cast<RK_S32>(0xA0098042u));
    out = capture_output([&] {
              EXPECT_EQ(rockit_pipe_start_vo(), static_cast<RK_S32>(0xA0098042u));
          }).out;
    const std::string vo_line =
        "create vo failed: " + std::to_string(static_cast<RK_S32>(0xA0098042u));
    EXPECT_LT(out.find("RK_MPI_VO_EnableLayer VoLayer = 0 error"), out.find(vo_line)) << out;
    EXPECT_NE(out.find(vo_line), std::string::npos) << out;

    // A restart gives an output that has not been set up, so the next call reaches the graphics
    // frame buffer step.
    ASSERT_NO_FATAL_FAILURE(restart_framework());
    fault_inject("RK_MPI_VO_CreateGraphicsFrameBuffer", -1);
    out = capture_output([&] { EXPECT_EQ(rockit_pipe_start_vo(), -1); }).out;
    EXPECT_LT(out.find("can not create graphics frame buffer"), out.find("start vo failed: -1"))
        << out;
    EXPECT_NE(out.find("start vo failed: -1"), std::string::npos) << out;
}

TEST_F(DisplayPath, OutputFirstCreatesTheRecordWithEverythingElseZero)
{
    ASSERT_EQ(rockit_pipe_start_vo(), 0);
    ASSERT_NE(ctx, nullptr);
    ROCKIT_CTX_S expected{};
    // Only vo[1] is copied, so the memcmp proves the output set-up wrote nothing else in the
    // record.
    expected.vo[1] = ctx->vo[1];
    EXPECT_EQ(memcmp(ctx, &expected, sizeof(expected)), 0);
    int w = 0, h = 0;
    rockit_get_vo_resolve(1, &w, &h);
    EXPECT_EQ(w, 720);
}

TEST_F(DisplayPath, CameraSetUpResetsOnlyItsOwnSubRecords)
{
    ASSERT_EQ(rockit_pipe_start_vo(), 0);
    // Markers in other sub-records show which ones the camera set-up clears.
    ctx->vi[0].dev_id = 5;
    ctx->venc[1].bitrate = 77;
    ctx->vpss.grp_id = 3;
    ASSERT_EQ(rockit_pipe_get_video(1), 0);
    EXPECT_EQ(ctx->vi[0].dev_id, 5);
    EXPECT_EQ(ctx->vpss.grp_id, 3);
    // Camera set-up clears venc[1] even though it did not set it.
    EXPECT_EQ(ctx->venc[1].bitrate, 0u);
    EXPECT_EQ(ctx->vo[1].fd, 0); // the output's context is cleared: set-up order matters
    EXPECT_EQ(ctx->vo[1].frame.stVFrame.pMbBlk, nullptr);
}

TEST_F(DisplayPath, FailedAllocationLeavesNoRecord)
{
    // Step 0 uses the camera call and step 1 the output call; both allocate the record first.
    for (int step = 0; step < 2; ++step) {
        SCOPED_TRACE(step);
        const std::string out =
            capture_output([&] {
                // Set just around the call so the record's allocation is what fails.
                g_fail_next_malloc = true;
                EXPECT_EQ(step == 0 ? rockit_pipe_get_video(1) : rockit_pipe_start_vo(), -1);
                // Cleared here as well, so an unused flag cannot fail a later allocation.
                g_fail_next_malloc = false;
            }).out;
        EXPECT_EQ(occurrences(out, "malloc ROCKIT_CTX_S memory failed"), 1) << out;
        EXPECT_EQ(ctx, nullptr);
    }
    // After the failed allocation the camera is not brought up.
    EXPECT_EQ(RK_MPI_VI_GetDevIsEnable(1) == RK_SUCCESS, false);
    EXPECT_EQ(rockit_pipe_get_video(1), 0); // the next call tries again
}

TEST_F(DisplayPath, StopBeforeAnySetUpDoesNothingHarmful)
{
    // With nothing set up, both stops print nothing at all.
    EXPECT_EQ(capture_output([] {
                  rockit_pipe_stop_video(1);
                  rockit_pipe_stop_video(0);
              }).out,
              "");
    EXPECT_EQ(ctx, nullptr);
}

TEST_F(DisplayPath, StopUsesTheCameraItIsGiven)
{
    ASSERT_EQ(rockit_pipe_get_video(1), 0);
    ASSERT_EQ(rockit_pipe_get_video(0), 0);
    ASSERT_EQ(rockit_pipe_start_vo(), 0);
    rockit_pipe_stop_video(1); // vi[1] holds camera 0
    VIDEO_FRAME_INFO_S frame{};
    // Camera 1's channel is down even though vi[1] names camera 0, and camera 0 keeps delivering
    // frames.
    EXPECT_EQ(RK_MPI_VI_GetChnFrame(1, 1, &frame, 0), RK_ERR_MAKE(RK_ID_VI, RK_ERR_NOT_PERM));
    ASSERT_EQ(RK_MPI_VI_GetChnFrame(0, 1, &frame, kFrameWaitMs), RK_SUCCESS);
    EXPECT_EQ(RK_MPI_VI_ReleaseChnFrame(0, 1, &frame), RK_SUCCESS);
}

} // namespace
