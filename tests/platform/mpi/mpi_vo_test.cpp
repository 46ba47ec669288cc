/*
 * Checks the video-output calls end to end against a simulated panel. It covers the device, layer
 * and channel state rules, panel size taken from PANEL_MODE, graphics-buffer allocation, frame
 * checks in SendFrame, pixels written to the file named by PANEL_DISPLAY_FILE,
 * one-frame-per-refresh pacing, and teardown through RK_MPI_SYS_Exit. Small helpers build zeroed
 * attribute structs and filled BGRA frames. bring_up performs the enable sequence the state rules
 * require. The fixture clears both environment variables around each test so one test's panel
 * settings cannot reach another.
 */
#include "fault_inject.h"
#include "mpi_media_testing.h"
#include "mpi_test_util.h"
#include "mpi_testing.h"
#include "output_capture.h"
#include "process_counts.h"
#include "test_wait.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Exact module-tagged error codes, so the assertions tell apart "not configured", "not permitted",
// "already exists", "busy", "bad parameter" and "unsupported".
constexpr RK_S32 kNotConfig = RK_ERR_MAKE(RK_ID_VO, RK_ERR_NOT_CONFIG);
constexpr RK_S32 kNotPerm = RK_ERR_MAKE(RK_ID_VO, RK_ERR_NOT_PERM);
constexpr RK_S32 kExist = RK_ERR_MAKE(RK_ID_VO, RK_ERR_EXIST);
constexpr RK_S32 kBusy = RK_ERR_MAKE(RK_ID_VO, RK_ERR_BUSY);
constexpr RK_S32 kIllegal = RK_ERR_MAKE(RK_ID_VO, RK_ERR_ILLEGAL_PARAM);
constexpr RK_S32 kNotSupport = RK_ERR_MAKE(RK_ID_VO, RK_ERR_NOT_SUPPORT);

// Value-initialised, so every field other than the interface type and sync is zero; with the
// defaults the panel size comes from PANEL_MODE rather than from a fixed timing.
VO_PUB_ATTR_S pub_attr(VO_INTF_TYPE_E type, VO_INTF_SYNC_E sync)
{
    VO_PUB_ATTR_S attr{};
    attr.enIntfType = type;
    attr.enIntfSync = sync;
    return attr;
}

// The display rectangle starts at the origin and matches the image size, so the layer covers
// exactly w x h pixels of BGRA at 25 frames per second.
VO_VIDEO_LAYER_ATTR_S layer_attr(RK_U32 w, RK_U32 h)
{
    VO_VIDEO_LAYER_ATTR_S attr{};
    attr.stDispRect = RECT_S{0, 0, w, h};
    attr.stImageSize = SIZE_S{w, h};
    attr.u32DispFrmRt = 25;
    attr.enPixFormat = RK_FMT_BGRA8888;
    return attr;
}

// Only the priority and the placement rectangle are set; the rectangle is in layer pixels, with
// the origin at (x, y).
VO_CHN_ATTR_S chn_attr(RK_S32 x, RK_S32 y, RK_U32 w, RK_U32 h)
{
    VO_CHN_ATTR_S attr{};
    attr.u32Priority = 1;
    attr.stRect = RECT_S{x, y, w, h};
    return attr;
}

// Device, layer (w x h) and channel 0 up, as the output wrapper does it.
void bring_up(RK_U32 w, RK_U32 h)
{
    VO_PUB_ATTR_S pub = pub_attr(VO_INTF_DEFAULT, VO_OUTPUT_DEFAULT);
    VO_VIDEO_LAYER_ATTR_S layer = layer_attr(w, h);
    VO_CHN_ATTR_S chn = chn_attr(0, 0, w, h);
    // The order is the one the state rules demand: enable needs public attributes, layer
    // attributes need a bound layer, and a channel needs an enabled layer. Because ASSERT only
    // returns from this void helper, callers wrap it in ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(RK_MPI_VO_SetPubAttr(0, &pub), RK_SUCCESS);
    ASSERT_EQ(RK_MPI_VO_Enable(0), RK_SUCCESS);
    ASSERT_EQ(RK_MPI_VO_BindLayer(0, 0, VO_LAYER_MODE_GRAPHIC), RK_SUCCESS);
    ASSERT_EQ(RK_MPI_VO_SetLayerAttr(0, &layer), RK_SUCCESS);
    ASSERT_EQ(RK_MPI_VO_EnableLayer(0), RK_SUCCESS);
    ASSERT_EQ(RK_MPI_VO_EnableChn(0, 0), RK_SUCCESS);
    ASSERT_EQ(RK_MPI_VO_SetChnAttr(0, 0, &chn), RK_SUCCESS);
}

// A graphics buffer of w x h whose pixel i holds the bytes i, i+1, i+2, 0xFF + seed.
VIDEO_FRAME_INFO_S make_frame(RK_U32 w, RK_U32 h, RK_U8 seed)
{
    VIDEO_FRAME_INFO_S frame{};
    MB_BLK blk = nullptr;
    // The call returns the block size in bytes, so a w x h BGRA buffer must report w*h*4.
    EXPECT_EQ(RK_MPI_VO_CreateGraphicsFrameBuffer(w, h, RK_FMT_BGRA8888, &blk), w * h * 4);
    auto *p = static_cast<RK_U8 *>(RK_MPI_MB_Handle2VirAddr(blk));
    // Byte i actually gets (i*7 + seed) truncated to 8 bits; for seed 3 the first bytes are 3, 10,
    // 17, 24. Different seeds therefore give different contents, so a compare shows which frame
    // reached the panel.
    for (RK_U32 i = 0; i < w * h * 4; ++i)
        p[i] = static_cast<RK_U8>(i * 7 + seed);
    frame.stVFrame = VIDEO_FRAME_S{};
    frame.stVFrame.pMbBlk = blk;
    // The virtual width equals the width, so rows are packed with no padding and the row stride is
    // w*4 bytes.
    frame.stVFrame.u32Width = frame.stVFrame.u32VirWidth = w;
    frame.stVFrame.u32Height = frame.stVFrame.u32VirHeight = h;
    frame.stVFrame.enPixelFormat = RK_FMT_BGRA8888;
    return frame;
}

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty vector.
std::vector<RK_U8> read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<RK_U8>(std::istreambuf_iterator<char>(in), {});
}

RK_U32 u32_at(const std::vector<RK_U8> &bytes, size_t at)
{
    RK_U32 v = 0;
    // memcpy reads an unaligned 32-bit value in host byte order; the caller must keep at+4 within
    // the vector.
    memcpy(&v, bytes.data() + at, sizeof(v));
    return v;
}

class VideoOutput : public MediaFrameworkTest {
  protected:
    void SetUp() override
    {
        // Cleared before the base setup runs, so the framework starts with the default panel and
        // no display file.
        unsetenv("PANEL_MODE");
        unsetenv("PANEL_DISPLAY_FILE");
        MediaFrameworkTest::SetUp();
    }
    void TearDown() override
    {
        // Cleared again after teardown, so a value set by this test cannot carry into the next
        // test.
        MediaFrameworkTest::TearDown();
        unsetenv("PANEL_MODE");
        unsetenv("PANEL_DISPLAY_FILE");
    }
};

TEST_F(VideoOutput, DeviceLayerAndChannelFollowTheStateRules)
{
    VO_PUB_ATTR_S pub = pub_attr(VO_INTF_DEFAULT, VO_OUTPUT_DEFAULT);
    VO_PUB_ATTR_S hdmi = pub_attr(VO_INTF_HDMI, VO_OUTPUT_DEFAULT);
    VO_PUB_ATTR_S fixed = pub_attr(VO_INTF_DEFAULT, VO_OUTPUT_1080P60);
    VO_VIDEO_LAYER_ATTR_S layer = layer_attr(720, 1280);
    // Every colour level is 50. The copy below raises luma to 101, one past the accepted top of
    // 100.
    VO_CSC_S csc{VO_CSC_MATRIX_IDENTITY, 50, 50, 50, 50};
    VO_CSC_S bright = csc;
    bright.u32Luma = 101;
    VO_CHN_ATTR_S full = chn_attr(0, 0, 720, 1280);
    // Shifted 8 pixels right at full width, so its right edge reaches 728 on a 720-wide layer.
    VO_CHN_ATTR_S outside = chn_attr(8, 0, 720, 1280);
    // Each step pairs a label for the failure trace with a deferred call and the exact code it
    // must return.
    struct Step {
        const char *what;
        std::function<RK_S32()> call;
        RK_S32 expected;
    };
    // The steps run in order, and each expectation depends on the state left by the earlier ones;
    // moving a step changes what it must return. For example, the display-buffer length accepts 1
    // to 15 but only while the layer is disabled.
    const Step steps[] = {
        {"attributes before set", [&] { return RK_MPI_VO_GetPubAttr(0, &pub); }, kNotConfig},
        {"enable before attributes", [] { return RK_MPI_VO_Enable(0); }, kNotConfig},
        {"a connector the panel lacks", [&] { return RK_MPI_VO_SetPubAttr(0, &hdmi); },
         kNotSupport},
        {"a fixed timing", [&] { return RK_MPI_VO_SetPubAttr(0, &fixed); }, kNotSupport},
        {"unknown device", [&] { return RK_MPI_VO_SetPubAttr(1, &pub); },
         RK_ERR_MAKE(RK_ID_VO, RK_ERR_INVALID_DEVID)},
        {"attributes", [&] { return RK_MPI_VO_SetPubAttr(0, &pub); }, RK_SUCCESS},
        {"enable", [] { return RK_MPI_VO_Enable(0); }, RK_SUCCESS},
        {"second enable", [] { return RK_MPI_VO_Enable(0); }, kExist},
        {"attributes while enabled", [&] { return RK_MPI_VO_SetPubAttr(0, &pub); }, kNotPerm},
        {"no display buffer", [] { return RK_MPI_VO_SetLayerDispBufLen(0, 0); }, kIllegal},
        {"16 display buffers", [] { return RK_MPI_VO_SetLayerDispBufLen(0, 16); }, kIllegal},
        {"15 display buffers", [] { return RK_MPI_VO_SetLayerDispBufLen(0, 15); }, RK_SUCCESS},
        {"1 display buffer", [] { return RK_MPI_VO_SetLayerDispBufLen(0, 1); }, RK_SUCCESS},
        {"layer attributes before bind", [&] { return RK_MPI_VO_SetLayerAttr(0, &layer); },
         kNotPerm},
        {"layer enable before bind", [] { return RK_MPI_VO_EnableLayer(0); }, kNotPerm},
        {"bind", [] { return RK_MPI_VO_BindLayer(0, 0, VO_LAYER_MODE_GRAPHIC); }, RK_SUCCESS},
        {"second bind", [] { return RK_MPI_VO_BindLayer(0, 0, VO_LAYER_MODE_GRAPHIC); }, kExist},
        {"layer enable before attributes", [] { return RK_MPI_VO_EnableLayer(0); }, kNotConfig},
        {"layer attributes", [&] { return RK_MPI_VO_SetLayerAttr(0, &layer); }, RK_SUCCESS},
        {"splice on the RGA", [] { return RK_MPI_VO_SetLayerSpliceMode(0, VO_SPLICE_MODE_RGA); },
         RK_SUCCESS},
        {"channel before the layer", [] { return RK_MPI_VO_EnableChn(0, 0); }, kNotPerm},
        {"layer enable", [] { return RK_MPI_VO_EnableLayer(0); }, RK_SUCCESS},
        {"second layer enable", [] { return RK_MPI_VO_EnableLayer(0); }, kExist},
        {"buffers while enabled", [] { return RK_MPI_VO_SetLayerDispBufLen(0, 2); }, kNotPerm},
        {"layer attributes while enabled", [&] { return RK_MPI_VO_SetLayerAttr(0, &layer); },
         kNotPerm},
        {"colour space", [&] { return RK_MPI_VO_SetLayerCSC(0, &csc); }, RK_SUCCESS},
        {"colour level above 100", [&] { return RK_MPI_VO_SetLayerCSC(0, &bright); }, kIllegal},
        {"disable a channel never enabled", [] { return RK_MPI_VO_DisableChn(0, 0); }, kNotPerm},
        {"channel", [] { return RK_MPI_VO_EnableChn(0, 0); }, RK_SUCCESS},
        {"second channel enable", [] { return RK_MPI_VO_EnableChn(0, 0); }, kExist},
        {"unknown channel", [] { return RK_MPI_VO_EnableChn(0, 4); },
         RK_ERR_MAKE(RK_ID_VO, RK_ERR_INVALID_CHNID)},
        {"rectangle outside the layer", [&] { return RK_MPI_VO_SetChnAttr(0, 0, &outside); },
         kIllegal},
        {"whole-layer rectangle", [&] { return RK_MPI_VO_SetChnAttr(0, 0, &full); }, RK_SUCCESS},
        {"layer disable with a channel up", [] { return RK_MPI_VO_DisableLayer(0); }, kBusy},
        {"unbind while enabled", [] { return RK_MPI_VO_UnBindLayer(0, 0); }, kNotPerm},
        {"device disable with a bound layer", [] { return RK_MPI_VO_Disable(0); }, kBusy},
        {"channel disable", [] { return RK_MPI_VO_DisableChn(0, 0); }, RK_SUCCESS},
        {"layer disable", [] { return RK_MPI_VO_DisableLayer(0); }, RK_SUCCESS},
        {"channel disable on a disabled layer", [] { return RK_MPI_VO_DisableChn(0, 0); },
         kNotPerm},
        {"buffers while disabled", [] { return RK_MPI_VO_SetLayerDispBufLen(0, 2); }, RK_SUCCESS},
        {"unbind", [] { return RK_MPI_VO_UnBindLayer(0, 0); }, RK_SUCCESS},
        {"device disable", [] { return RK_MPI_VO_Disable(0); }, RK_SUCCESS},
        {"second device disable", [] { return RK_MPI_VO_Disable(0); }, kNotPerm},
        {"close", [] { return RK_MPI_VO_CloseFd(); }, RK_SUCCESS},
    };
    // EXPECT rather than ASSERT, so one wrong code still lets the later steps report.
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(step.call(), step.expected);
    }
    // The length of 2 set while the layer was disabled must survive unbind, device disable and
    // CloseFd.
    RK_U32 len = 0;
    EXPECT_EQ(RK_MPI_VO_GetLayerDispBufLen(0, &len), RK_SUCCESS);
    EXPECT_EQ(len, 2u);
}

TEST_F(VideoOutput, EnabledDeviceReportsThePanelMode)
{
    // The shared tail of each warning; every case message starts with the quoted PANEL_MODE value.
    const std::string malformed = " is not <width>x<height>; using 720x1280\n";
    const std::string too_large = " refused: wider or taller than 2047 pixels, the largest "
                                  "image the UI library draws; using 720x1280\n";
    struct Case {
        const char *env; // null: unset
        RK_U16 width, height;
        std::string message; // on standard error
    };
    // Unset gives 720x1280. 0x0 is accepted, and 2047 is the largest accepted value for either
    // side. 2048 in either dimension, or a number as large as 99999999999, counts as too large
    // rather than malformed. The empty string, trailing text and negative numbers are malformed
    // and fall back to 720x1280.
    const Case cases[] = {
        {nullptr, 720, 1280, ""},
        {"1024x600", 1024, 600, ""},
        {"0x0", 0, 0, ""},
        {"2047x2047", 2047, 2047, ""},
        {"wide", 720, 1280, "PANEL_MODE \"wide\"" + malformed},
        {"800x480x", 720, 1280, "PANEL_MODE \"800x480x\"" + malformed},
        {"-5x3", 720, 1280, "PANEL_MODE \"-5x3\"" + malformed},
        {"", 720, 1280, "PANEL_MODE \"\"" + malformed},
        {"2048x600", 720, 1280, "PANEL_MODE \"2048x600\"" + too_large},
        {"600x2048", 720, 1280, "PANEL_MODE \"600x2048\"" + too_large},
        {"4096x4096", 720, 1280, "PANEL_MODE \"4096x4096\"" + too_large},
        {"99999999999x1", 720, 1280, "PANEL_MODE \"99999999999x1\"" + too_large},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.env == nullptr ? "unset" : c.env);
        // Set before Enable, because the warning is captured around Enable and the reported size
        // is read after it.
        if (c.env != nullptr)
            setenv("PANEL_MODE", c.env, 1);
        VO_PUB_ATTR_S pub = pub_attr(VO_INTF_DEFAULT, VO_OUTPUT_DEFAULT);
        ASSERT_EQ(RK_MPI_VO_SetPubAttr(0, &pub), RK_SUCCESS);
        RK_S32 enabled = -1;
        // The warning goes only to standard error, and an accepted or unset mode prints nothing;
        // Enable still succeeds in every case.
        EXPECT_EQ(capture_output([&] { enabled = RK_MPI_VO_Enable(0); }, Captured::err).err,
                  c.message);
        ASSERT_EQ(enabled, RK_SUCCESS);
        VO_PUB_ATTR_S got{};
        ASSERT_EQ(RK_MPI_VO_GetPubAttr(0, &got), RK_SUCCESS);
        // The active width and height in the sync info report the panel size that was chosen.
        EXPECT_EQ(got.stSyncInfo.u16Hact, c.width);
        EXPECT_EQ(got.stSyncInfo.u16Vact, c.height);
        EXPECT_EQ(got.enIntfType, VO_INTF_DEFAULT);
        ASSERT_EQ(RK_MPI_VO_Disable(0), RK_SUCCESS);
        // Cleared so the next case begins from the unset state.
        unsetenv("PANEL_MODE");
    }
}

TEST_F(VideoOutput, GraphicsBuffersAreZeroedBgraBlocksReleasedOnce)
{
    MB_BLK blk = nullptr;
    // 100 x 50 pixels x 4 bytes = 20000, the size both returned and stored in the block.
    ASSERT_EQ(RK_MPI_VO_CreateGraphicsFrameBuffer(100, 50, RK_FMT_BGRA8888, &blk), 20000u);
    EXPECT_EQ(RK_MPI_MB_GetSize(blk), 20000u);
    const auto *p = static_cast<const RK_U8 *>(RK_MPI_MB_Handle2VirAddr(blk));
    // New buffers start all zero.
    EXPECT_EQ(std::vector<RK_U8>(p, p + 20000), std::vector<RK_U8>(20000, 0));
    EXPECT_GE(RK_MPI_MB_Handle2Fd(blk), 0);
    EXPECT_EQ(RK_MPI_VO_DestroyGraphicsFrameBuffer(blk), RK_SUCCESS);
    // A second destroy of the same handle is refused as unknown, and the block count then shows
    // nothing left.
    EXPECT_EQ(RK_MPI_VO_DestroyGraphicsFrameBuffer(blk), RK_ERR_MAKE(RK_ID_VO, RK_ERR_UNEXIST));
    EXPECT_EQ(mpi_test_block_count(), 0u);
    // A non-BGRA format, a zero width and a null output pointer each give size 0.
    EXPECT_EQ(RK_MPI_VO_CreateGraphicsFrameBuffer(100, 50, RK_FMT_YUV420SP, &blk), 0u);
    EXPECT_EQ(RK_MPI_VO_CreateGraphicsFrameBuffer(0, 50, RK_FMT_BGRA8888, &blk), 0u);
    EXPECT_EQ(RK_MPI_VO_CreateGraphicsFrameBuffer(100, 50, RK_FMT_BGRA8888, nullptr), 0u);
    // With the allocation forced to fail, the call returns 0 and leaves no block behind.
    fault_inject("RK_MPI_VO_CreateGraphicsFrameBuffer", -1);
    EXPECT_EQ(RK_MPI_VO_CreateGraphicsFrameBuffer(100, 50, RK_FMT_BGRA8888, &blk), 0u);
    EXPECT_EQ(mpi_test_block_count(), 0u);
}

TEST_F(VideoOutput, SendFrameChecksTheFrame)
{
    ASSERT_NO_FATAL_FAILURE(bring_up(64, 32));
    VIDEO_FRAME_INFO_S good = make_frame(64, 32, 0);
    MB_BLK small = nullptr;
    // 64x16 holds half the bytes a 64x32 frame needs, so it tests the block-size check separately
    // from the declared size.
    ASSERT_NE(RK_MPI_VO_CreateGraphicsFrameBuffer(64, 16, RK_FMT_BGRA8888, &small), 0u);
    struct Case {
        const char *what;
        std::function<void(VIDEO_FRAME_S *)> change;
        RK_S32 expected;
    };
    // Each case changes one field of a copy of the good frame; only the unchanged frame is shown.
    const Case cases[] = {
        {"a whole-channel BGRA picture", [](VIDEO_FRAME_S *) {}, RK_SUCCESS},
        {"NV12", [](VIDEO_FRAME_S *f) { f->enPixelFormat = RK_FMT_YUV420SP; }, kNotSupport},
        {"compressed", [](VIDEO_FRAME_S *f) { f->enCompressMode = COMPRESS_AFBC_16x16; },
         kNotSupport},
        {"another size", [](VIDEO_FRAME_S *f) { f->u32Width = 32; }, kIllegal},
        {"stride below width", [](VIDEO_FRAME_S *f) { f->u32VirWidth = 60; }, kIllegal},
        {"no block", [](VIDEO_FRAME_S *f) { f->pMbBlk = nullptr; }, kIllegal},
        {"block too small", [&](VIDEO_FRAME_S *f) { f->pMbBlk = small; }, kIllegal},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        VIDEO_FRAME_INFO_S frame = good;
        c.change(&frame.stVFrame);
        EXPECT_EQ(RK_MPI_VO_SendFrame(0, 0, &frame, 1000), c.expected);
    }
    // Rejected frames are not counted, so exactly one frame reached the panel.
    EXPECT_EQ(mpi_test_vo_frames_shown(), 1u);
    EXPECT_EQ(RK_MPI_VO_SendFrame(0, 0, nullptr, 1000), RK_ERR_MAKE(RK_ID_VO, RK_ERR_NULL_PTR));
    // Channel 1 was never enabled, so sending to it is not permitted.
    EXPECT_EQ(RK_MPI_VO_SendFrame(0, 1, &good, 1000), kNotPerm);
    ASSERT_EQ(RK_MPI_VO_DisableChn(0, 0), RK_SUCCESS);
    // After the channel is disabled, the same good frame is refused.
    EXPECT_EQ(RK_MPI_VO_SendFrame(0, 0, &good, 1000), kNotPerm);
}

TEST_F(VideoOutput, ShownFramesLandInTheDisplayFile)
{
    const std::string path = program_sandbox_root().dir() + "/panel.fb";
    setenv("PANEL_DISPLAY_FILE", path.c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(bring_up(64, 32));
    std::vector<RK_U8> file = read_file(path);
    // A 64-byte header followed by 64*32*4 = 8192 pixel bytes, 8256 in all, written already at
    // bring-up.
    ASSERT_EQ(file.size(), 64u + 64 * 32 * 4);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 8), "PANELFB1");
    EXPECT_EQ(u32_at(file, 8), 64u);
    EXPECT_EQ(u32_at(file, 12), 32u);
    // 256 = 64 pixels x 4 bytes, the row stride in bytes.
    EXPECT_EQ(u32_at(file, 16), 256u);
    EXPECT_EQ(u32_at(file, 20), 0x10012u);
    // Both words are zero before any frame; the word at 24 then counts shown frames.
    EXPECT_EQ(u32_at(file, 24) | u32_at(file, 28), 0u);

    // Two different seeds, so the second write must replace the first rather than match it by
    // chance.
    for (RK_U8 seed : {3, 9}) {
        SCOPED_TRACE(static_cast<int>(seed));
        VIDEO_FRAME_INFO_S frame = make_frame(64, 32, seed);
        ASSERT_EQ(RK_MPI_VO_SendFrame(0, 0, &frame, test_wait::kDeadlineMs), RK_SUCCESS);
        file = read_file(path);
        const auto *sent =
            static_cast<const RK_U8 *>(RK_MPI_MB_Handle2VirAddr(frame.stVFrame.pMbBlk));
        EXPECT_EQ(std::vector<RK_U8>(file.begin() + 64, file.end()),
                  std::vector<RK_U8>(sent, sent + 64 * 32 * 4));
        // The counter at offset 24 reads 1 after the first frame and 2 after the second.
        EXPECT_EQ(u32_at(file, 24), seed == 3 ? 1u : 2u);
    }
    EXPECT_EQ(mpi_test_vo_frames_shown(), 2u);
}

TEST_F(VideoOutput, ChannelRectanglePlacesTheFrame)
{
    const std::string path = program_sandbox_root().dir() + "/panel-rect.fb";
    setenv("PANEL_DISPLAY_FILE", path.c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(bring_up(64, 32));
    // A 32x16 channel at (16, 8) on the 64x32 layer covers x 16..47 and y 8..23.
    VO_CHN_ATTR_S inner = chn_attr(16, 8, 32, 16);
    ASSERT_EQ(RK_MPI_VO_SetChnAttr(0, 0, &inner), RK_SUCCESS);
    VIDEO_FRAME_INFO_S frame = make_frame(32, 16, 1);
    ASSERT_EQ(RK_MPI_VO_SendFrame(0, 0, &frame, test_wait::kDeadlineMs), RK_SUCCESS);
    const std::vector<RK_U8> file = read_file(path);
    const auto *sent = static_cast<const RK_U8 *>(RK_MPI_MB_Handle2VirAddr(frame.stVFrame.pMbBlk));
    // The samples sit on both sides of each edge: x 15/16 and 47/48, y 7/8 and 23/24.
    for (RK_U32 y : {0u, 7u, 8u, 15u, 23u, 24u}) {
        for (RK_U32 x : {0u, 15u, 16u, 47u, 48u}) {
            // Skip the 64-byte header, then take 64 pixels per row at 4 bytes each; for (16, 8)
            // that is 64 + (8*64+16)*4 = 2176, which must hold the frame's first pixel.
            const RK_U8 *shown = file.data() + 64 + (y * 64 + x) * 4;
            const bool inside = x >= 16 && x < 48 && y >= 8 && y < 24;
            const RK_U8 *want = sent + ((y - 8) * 32 + (x - 16)) * 4;
            // Pixels outside the channel rectangle must stay all zero.
            EXPECT_EQ(memcmp(shown, inside ? want : std::vector<RK_U8>(4, 0).data(), 4), 0)
                << x << "," << y;
        }
    }
}

TEST_F(VideoOutput, PanelShowsAtMostOneFramePerRefresh)
{
    ASSERT_NO_FATAL_FAILURE(bring_up(16, 16));
    VIDEO_FRAME_INFO_S frame = make_frame(16, 16, 0);
    int refused = 0, shown = 0;
    for (int i = 0; i < 5; ++i) {
        // A timeout of -1 waits for a free refresh, so this send must succeed.
        ASSERT_EQ(RK_MPI_VO_SendFrame(0, 0, &frame, -1), RK_SUCCESS);
        ++shown;
        // The refresh just taken is 16.7 ms long; a send that may not wait finds none.
        const RK_S32 ret = RK_MPI_VO_SendFrame(0, 0, &frame, 0);
        if (ret == RK_SUCCESS)
            ++shown;
        else
            EXPECT_EQ(ret, RK_ERR_MAKE(RK_ID_VO, RK_ERR_TIMEOUT));
        refused += ret != RK_SUCCESS;
    }
    // At least one of the five zero-timeout sends must be refused, and the shown counter must
    // match the successes exactly.
    EXPECT_GT(refused, 0);
    EXPECT_EQ(mpi_test_vo_frames_shown(), static_cast<RK_U64>(shown));
}

class VideoOutputShutdown : public VideoOutput {};

TEST_F(VideoOutputShutdown, ExitTakesTheOutputDownAndFreesEverything)
{
    // Exiting first makes the descriptor baseline exclude whatever the framework holds open.
    ASSERT_EQ(RK_MPI_SYS_Exit(), RK_SUCCESS); // descriptors counted with the framework down
    const std::string path = program_sandbox_root().dir() + "/panel-exit.fb";
    setenv("PANEL_DISPLAY_FILE", path.c_str(), 1);
    const int fds_before = open_fd_count();
    ASSERT_EQ(RK_MPI_SYS_Init(), RK_SUCCESS);
    ASSERT_NO_FATAL_FAILURE(bring_up(32, 32));
    VIDEO_FRAME_INFO_S frame = make_frame(32, 32, 5);
    ASSERT_EQ(RK_MPI_VO_SendFrame(0, 0, &frame, test_wait::kDeadlineMs), RK_SUCCESS);
    // Exit runs with the device, layer and channel still up and the frame's block not destroyed.
    // It must still free every block and descriptor.
    ASSERT_EQ(RK_MPI_SYS_Exit(), RK_SUCCESS);
    unsetenv("PANEL_DISPLAY_FILE");
    EXPECT_EQ(mpi_test_block_count(), 0u);
    EXPECT_EQ(open_fd_count(), fds_before);
    ASSERT_EQ(RK_MPI_SYS_Init(), RK_SUCCESS);
    VO_PUB_ATTR_S pub{};
    // After re-init the device is unconfigured again, and the old block handle is no longer known.
    EXPECT_EQ(RK_MPI_VO_GetPubAttr(0, &pub), kNotConfig);
    EXPECT_EQ(RK_MPI_VO_DestroyGraphicsFrameBuffer(frame.stVFrame.pMbBlk),
              RK_ERR_MAKE(RK_ID_VO, RK_ERR_UNEXIST));
}

} // namespace
