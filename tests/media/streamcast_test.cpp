// The encoder channel set-up and its stream thread, on the stand-in's encoder, with a
// recording RTSP session in place of livecast.

#include "fault_inject.h"
#include "livecast.h"
#include "livecast_fake.h"
#include "media_framework.h"
#include "mpi_testing.h"
#include "mpi_venc_testing.h"
#include "output_capture.h"
#include "streamcast.h"
#include "test_wait.h"
#include "venc_probe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <thread>
#include <unistd.h>

// Failure of the stream thread's packet record on demand: the next allocation of exactly
// that size fails (the test links with --wrap=malloc).
static std::atomic<size_t> g_fail_malloc_size{0};
// With the linker's malloc wrapping, __real_malloc is the C library's malloc and every malloc in
// the program goes through __wrap_malloc.
extern "C" void *__real_malloc(size_t size);
extern "C" void *__wrap_malloc(size_t size);
extern "C" void *__wrap_malloc(size_t size)
{
    // compare_exchange_strong only succeeds when the armed size equals this request, and it sets
    // the size back to 0 at the same time, so a single allocation fails and concurrent threads
    // cannot both take it.
    size_t armed = size;
    if (g_fail_malloc_size.compare_exchange_strong(armed, 0))
        return nullptr;
    return __real_malloc(size);
}

namespace {

constexpr RK_U32 kWidth = 640;
constexpr RK_U32 kHeight = 480;

// Starting from a zeroed struct means every field not set here is 0. The tests below show that
// codec 8 with rc_mode 1 gives an H.264 constant-bit-rate channel with 1024 bit rate and a
// 60-frame GOP, and that rtsp 1 sends each packet to the fake livecast session.
VENC_CTX_S pipe_like_ctx(RK_U32 width, RK_U32 height)
{
    VENC_CTX_S venc;
    memset(&venc, 0, sizeof(venc));
    venc.chn_id = 0;
    venc.codec = 8;
    venc.width = venc.vir_width = width;
    venc.height = venc.vir_height = height;
    venc.rc_mode = 1;
    venc.bitrate = 1024;
    venc.gop_mode = 1;
    venc.gop = 60;
    venc.thread_fn = streamcast_get_stream;
    venc.rtsp = 1;
    return venc;
}

// The platform calls, in order, that creating the context from pipe_like_ctx must make; any extra
// or missing call fails the comparison.
std::vector<std::string> pipe_calls()
{
    return {"RK_MPI_VENC_CreateChn",     "RK_MPI_VENC_EnableMotionDeblur",
            "RK_MPI_VENC_SetH264Trans",  "RK_MPI_VENC_SetChnRefBufShareAttr",
            "RK_MPI_VENC_SetChnParam",   "RK_MPI_VENC_SetChnAttr",
            "RK_MPI_VENC_StartRecvFrame"};
}

bool contains(const std::vector<std::string> &calls, const std::string &op)
{
    return std::find(calls.begin(), calls.end(), op) != calls.end();
}

std::vector<uint8_t> read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Whether this process has the file at `path` (which exists) open.
bool open_here(const std::string &path)
{
    // realpath resolves links so the result can be compared with the absolute targets the
    // /proc/self/fd links point to.
    char real[PATH_MAX];
    if (realpath(path.c_str(), real) == nullptr)
        return false;
    DIR *fds = opendir("/proc/self/fd");
    bool found = false;
    // If opendir fails the loop never runs and the answer is false.
    while (const dirent *entry = fds != nullptr ? readdir(fds) : nullptr) {
        char target[4096];
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        // readlink does not write a terminating NUL, so the target string is built from the
        // returned length n.
        const ssize_t n = readlink(link.c_str(), target, sizeof(target) - 1);
        found |= n > 0 && std::string(target, static_cast<size_t>(n)) == real;
    }
    if (fds != nullptr)
        closedir(fds);
    return found;
}

class EncoderChannel : public MediaFrameworkTest {
  protected:
    void SetUp() override
    {
        // The fake session is reset before the framework starts, so no packets from an earlier
        // test are counted.
        fake_livecast_reset();
        MediaFrameworkTest::SetUp();
    }
    void TearDown() override
    {
        // Opening the gate lets a stream thread blocked in a send go on, so it can end before the
        // framework is torn down.
        fake_livecast_gate(true);
        MediaFrameworkTest::TearDown();
    }
};

TEST_F(EncoderChannel, InitWritesTheDefaultsAndThePicturesBufferSize)
{
    VENC_CTX_S venc = pipe_like_ctx(1920, 1080);
    // super_frame, rotation and buf_cnt are set before init to see which of the caller's values
    // init overwrites: rotation and buf_cnt are reset, super_frame is kept.
    venc.super_frame = RK_TRUE;
    venc.rotation = 3;
    venc.buf_cnt = 9;
    const std::string out = capture_output([&] { EXPECT_EQ(rockit_init_venc(&venc), 0); }).out;
    // 3110400 is 1920 × 1080 × 3 / 2.
    EXPECT_EQ(venc.buf_size, 3110400u);
    EXPECT_EQ(occurrences(out, "calc picture size: 3110400"), 1);
    EXPECT_EQ(venc.frame_rate_ctrl, RK_TRUE);
    EXPECT_EQ(venc.keep_vui, RK_TRUE);
    EXPECT_EQ(venc.recv_num, -1);
    EXPECT_EQ(venc.buf_cnt, 2u);
    EXPECT_EQ(venc.rotation, 0u);
    EXPECT_EQ(venc.pix_fmt, 0u);
    EXPECT_EQ(venc.frame_lost | venc.hier_qp | venc.intra_refresh | venc.mjpeg_table, 0);
    EXPECT_EQ(venc.compress_mode | venc.crop_mode | venc.mirror, 0u);
    EXPECT_EQ(venc.super_frame, RK_TRUE) << "the caller's";
    EXPECT_EQ(venc.gop, 60u);
}

TEST_F(EncoderChannel, BufferSizeAboveTwoHundredFiftySixMebibytesIsRefused)
{
    struct Case {
        RK_U32 preset;
        int result;
    };
    // 0x10000000 is exactly 256 MiB and is accepted; one byte more is refused, and a preset size
    // is never recalculated.
    const Case cases[] = {{12345, 0}, {0x10000000, 0}, {0x10000001, -1}, {0xFFFFFFFF, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.preset);
        VENC_CTX_S venc = pipe_like_ctx(1920, 1080);
        venc.buf_size = c.preset;
        const std::string out =
            capture_output([&] { EXPECT_EQ(rockit_init_venc(&venc), c.result); }).out;
        EXPECT_EQ(venc.buf_size, c.preset) << "a preset size is never recalculated";
        EXPECT_EQ(occurrences(out, "too large picture size"), c.result == -1 ? 1 : 0);
        EXPECT_EQ(venc.recv_num, -1) << "defaults written in every case";
    }
}

TEST_F(EncoderChannel, AFailedSizeCalculationReturnsItsCode)
{
    VENC_CTX_S venc = pipe_like_ctx(1920, 1080);
    // The calculation failure is returned as it is, and logged in hex.
    fault_inject("RK_MPI_CAL_COMM_GetPicBufferSize", static_cast<long long>(0xA0028003u));
    const std::string out = capture_output([&] {
                                EXPECT_EQ(rockit_init_venc(&venc), static_cast<int>(0xA0028003u));
                            }).out;
    EXPECT_EQ(occurrences(out, "get picture buffer size failed. err 0xa0028003"), 1);
    // buf_size stays 0 while buf_cnt is already 2, so the defaults are written before the size is
    // calculated.
    EXPECT_EQ(venc.buf_size, 0u);
    EXPECT_EQ(venc.buf_cnt, 2u);
}

TEST_F(EncoderChannel, TheStreamingPipesContextMakesExactlyItsChannel)
{
    VENC_CTX_S venc = pipe_like_ctx(1920, 1080);
    ASSERT_EQ(rockit_init_venc(&venc), 0);
    EXPECT_EQ(rockit_create_venc(venc), 0);
    EXPECT_EQ(mpi_test_venc_calls(0), pipe_calls());
    VencSettings s;
    ASSERT_TRUE(mpi_test_venc_settings(0, &s));
    const VENC_ATTR_S &a = s.attr.stVencAttr;
    EXPECT_EQ(a.enType, RK_VIDEO_ID_AVC);
    EXPECT_EQ(a.u32Profile, 100u);
    EXPECT_EQ(a.u32PicWidth, 1920u);
    EXPECT_EQ(a.u32PicHeight, 1080u);
    EXPECT_EQ(a.u32VirWidth, 1920u);
    EXPECT_EQ(a.u32VirHeight, 1080u);
    EXPECT_EQ(a.u32BufSize, 3110400u);
    EXPECT_EQ(a.u32StreamBufCnt, 2u);
    EXPECT_EQ(a.enMirror, MIRROR_NONE);
    EXPECT_EQ(s.attr.stRcAttr.enRcMode, VENC_RC_MODE_H264CBR);
    // Only the GOP of 60 and the bit rate of 1024 are non-zero.
    const VENC_H264_CBR_S cbr{60, 0, 0, 0, 0, 1024, 0};
    EXPECT_EQ(memcmp(&s.attr.stRcAttr.stH264Cbr, &cbr, sizeof(cbr)), 0) << "no QPs, no rates";
    EXPECT_EQ(s.attr.stGopAttr.enGopMode, VENC_GOPMODE_NORMALP);
    EXPECT_EQ(s.attr.stGopAttr.s32VirIdrLen, 30);
    EXPECT_EQ(s.param.stCropCfg.enCropType, VENC_CROP_NONE);
    const VENC_FRAME_RATE_S rate{RK_TRUE, 25, 1, 25, 1};
    EXPECT_EQ(memcmp(&s.param.stFrameRate, &rate, sizeof(rate)), 0);
    EXPECT_TRUE(mpi_test_venc_receiving(0));
    EXPECT_EQ(s.motion_deblur, RK_TRUE);
    EXPECT_EQ(s.h264_trans.bScalingListValid, RK_FALSE);
    EXPECT_EQ(s.ref_buf_share.bEnable, RK_TRUE);
    EXPECT_EQ(s.rotation, ROTATION_0);
    for (const VENC_ROI_ATTR_S &roi : s.roi)
        EXPECT_EQ(roi.bEnable, RK_FALSE);
    // Create starts no thread; only start sets thread_id.
    EXPECT_EQ(venc.thread_id, 0u);
    EXPECT_EQ(rockit_destroy_venc(venc), 0);
}

TEST_F(EncoderChannel, GopZeroReachesThePlatformAsSixtyWhileTheContextKeepsZero)
{
    VENC_CTX_S venc = pipe_like_ctx(kWidth, kHeight);
    venc.gop = 0;
    ASSERT_EQ(rockit_init_venc(&venc), 0);
    ASSERT_EQ(rockit_create_venc(venc), 0);
    EXPECT_EQ(venc.gop, 0u);
    VencSettings s;
    ASSERT_TRUE(mpi_test_venc_settings(0, &s));
    // With gop 0 the platform still receives 60, while the caller's context keeps 0.
    EXPECT_EQ(s.attr.stRcAttr.stH264Cbr.u32Gop, 60u);
    EXPECT_EQ(s.attr.stGopAttr.s32VirIdrLen, 30);
}

TEST_F(EncoderChannel, RegionsOfInterestTakeTheirGeometryFromThePicture)
{
    VENC_CTX_S venc = pipe_like_ctx(1920, 1080);
    venc.roi_num = 3;
    ASSERT_EQ(rockit_init_venc(&venc), 0);
    ASSERT_EQ(rockit_create_venc(venc), 0);
    VencSettings s;
    ASSERT_TRUE(mpi_test_venc_settings(0, &s));
    // For the i-th region (i from 0) the offset is 16 × (i + 1) and the size is the picture
    // divided by i + 2, with the height rounded up to a multiple of 16: 1080 / 3 = 360 becomes
    // 368, 1080 / 4 = 270 becomes 272.
    const VENC_ROI_ATTR_S expected[] = {
        {0, RK_TRUE, RK_TRUE, 42, RK_FALSE, {16, 16, 960, 544}},
        {1, RK_TRUE, RK_FALSE, 43, RK_TRUE, {32, 32, 640, 368}},
        {2, RK_TRUE, RK_TRUE, 44, RK_FALSE, {48, 48, 480, 272}},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(memcmp(&s.roi[i], &expected[i], sizeof(expected[i])), 0);
    }
    // Only roi_num regions are enabled; the fourth stays off.
    EXPECT_EQ(s.roi[3].bEnable, RK_FALSE);
}

TEST_F(EncoderChannel, CodecSpecificStepsFollowTheCodec)
{
    struct Case {
        RK_U32 codec;
        RK_U32 rc_mode;
        bool mjpeg_table;
        const char *present;
        const char *absent;
    };
    const Case cases[] = {
        {8, 1, true, "RK_MPI_VENC_SetH264Trans", "RK_MPI_VENC_SetMjpegParam"},
        {12, 8, false, "RK_MPI_VENC_SetH265Trans", "RK_MPI_VENC_SetH264Trans"},
        {15, 5, false, "RK_MPI_VENC_SetJpegParam", "RK_MPI_VENC_EnableMotionDeblur"},
        {9, 5, true, "RK_MPI_VENC_SetMjpegParam", "RK_MPI_VENC_SetJpegParam"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.codec);
        VENC_CTX_S venc = pipe_like_ctx(kWidth, kHeight);
        venc.codec = c.codec;
        venc.rc_mode = c.rc_mode;
        ASSERT_EQ(rockit_init_venc(&venc), 0);
        // Set after init because init clears mjpeg_table.
        venc.mjpeg_table = c.mjpeg_table ? RK_TRUE : RK_FALSE;
        ASSERT_EQ(rockit_create_venc(venc), 0);
        const std::vector<std::string> calls = mpi_test_venc_calls(0);
        EXPECT_TRUE(contains(calls, c.present));
        EXPECT_FALSE(contains(calls, c.absent));
        VencSettings s;
        ASSERT_TRUE(mpi_test_venc_settings(0, &s));
        // Codec 15 gets its JPEG quality factor and codec 9 its quantisation tables and MCU count;
        // only sample entries are checked.
        if (c.codec == 15) {
            EXPECT_EQ(s.jpeg.u32Qfactor, 77u);
        }
        if (c.codec == 9) {
            EXPECT_EQ(s.mjpeg.u8YQt[0], 1);
            EXPECT_EQ(s.mjpeg.u8CrQt[63], 1);
            EXPECT_EQ(s.mjpeg.u32MCUPerECS, 100u);
        }
        EXPECT_EQ(rockit_destroy_venc(venc), 0);
    }
}

TEST_F(EncoderChannel, EachOptionCarriesItsFixedValues)
{
    VENC_CTX_S venc = pipe_like_ctx(1920, 1080);
    ASSERT_EQ(rockit_init_venc(&venc), 0);
    // Set after init because init writes its own defaults into these fields.
    venc.keep_vui = RK_FALSE;
    venc.super_frame = venc.intra_refresh = venc.hier_qp = venc.frame_lost = RK_TRUE;
    venc.rotation = ROTATION_270;
    venc.crop_mode = 2;
    ASSERT_EQ(rockit_create_venc(venc), 0);
    VencSettings s;
    ASSERT_TRUE(mpi_test_venc_settings(0, &s));
    EXPECT_TRUE(contains(mpi_test_venc_calls(0), "RK_MPI_VENC_SetH264Vui"));
    EXPECT_EQ(s.h264_vui.stVuiVideoSignal.video_full_range_flag, 0);
    EXPECT_EQ(s.rotation, ROTATION_270);
    // crop_mode 2 gives a scale crop with these fixed rectangles.
    const VENC_SCALE_RECT_S scale{{100, 200, 960, 540}, {0, 0, 200, 200}};
    EXPECT_EQ(s.param.stCropCfg.enCropType, VENC_CROP_SCALE);
    EXPECT_EQ(memcmp(&s.param.stCropCfg.stScaleRect, &scale, sizeof(scale)), 0);
    const VENC_SUPERFRAME_CFG_S super{SUPERFRM_DISCARD, 819200, 163840,
                                      VENC_RC_PRIORITY_FRAMEBITS_FIRST};
    EXPECT_EQ(memcmp(&s.super_frame, &super, sizeof(super)), 0);
    const VENC_INTRA_REFRESH_S refresh{RK_TRUE, INTRA_REFRESH_ROW, 5, 0};
    EXPECT_EQ(memcmp(&s.intra_refresh, &refresh, sizeof(refresh)), 0);
    const VENC_HIERARCHICAL_QP_S hier{RK_TRUE, {-10, -5, 0, 0}, {2, 3, 0, 0}};
    EXPECT_EQ(memcmp(&s.hier_qp, &hier, sizeof(hier)), 0);
    const VENC_FRAMELOST_S lost{RK_TRUE, 1, FRMLOST_NORMAL, 0};
    EXPECT_EQ(memcmp(&s.frame_lost, &lost, sizeof(lost)), 0);
    ASSERT_EQ(rockit_destroy_venc(venc), 0);

    // The same context can be created again after a destroy; crop_mode 1 gives a plain crop
    // rectangle.
    venc.crop_mode = 1;
    ASSERT_EQ(rockit_create_venc(venc), 0);
    ASSERT_TRUE(mpi_test_venc_settings(0, &s));
    const RECT_S crop{10, 10, 100, 100};
    EXPECT_EQ(memcmp(&s.param.stCropCfg.stCropRect, &crop, sizeof(crop)), 0);
}

TEST_F(EncoderChannel, AModeOutsideTheSettersListsGetsNoneOfTheirValuesAndCreationStillSucceeds)
{
    VENC_CTX_S venc = pipe_like_ctx(kWidth, kHeight);
    // Mode 4 receives its QPs: qp 30 shows up in the fixed-QP attributes.
    venc.rc_mode = 4; // H.264 fixed QP: QPs, but no GOP or bit rate
    venc.qp = 30;
    ASSERT_EQ(rockit_init_venc(&venc), 0);
    EXPECT_EQ(rockit_create_venc(venc), 0);
    VencSettings s;
    ASSERT_TRUE(mpi_test_venc_settings(0, &s));
    const VENC_H264_FIXQP_S fixqp{0, 0, 0, 0, 0, 30, 32, 30};
    EXPECT_EQ(memcmp(&s.attr.stRcAttr.stH264FixQp, &fixqp, sizeof(fixqp)), 0);
    ASSERT_EQ(rockit_destroy_venc(venc), 0);
    // Create still returns 0 here, but the platform keeps no settings for the refused channel.
    venc.rc_mode = 12; // no mode at all: the platform refuses the channel
    EXPECT_EQ(rockit_create_venc(venc), 0);
    EXPECT_FALSE(mpi_test_venc_settings(0, &s));
}

TEST_F(EncoderChannel, TeardownJoinsAndDestroysOnlyWhatIsSet)
{
    VENC_CTX_S venc = pipe_like_ctx(kWidth, kHeight);
    ASSERT_EQ(rockit_init_venc(&venc), 0);
    ASSERT_EQ(rockit_create_venc(venc), 0);
    // Pool 0: no pool is destroyed, so the armed fault stays armed.
    fault_inject("RK_MPI_MB_DestroyPool", 1);
    std::string out = capture_output([&] { EXPECT_EQ(rockit_destroy_venc(venc), 0); }).out;
    EXPECT_EQ(occurrences(out, "destroy enc chn:0"), 1) << out;
    EXPECT_EQ(fault_pending(), 1u);
    fault_clear_all();
    ASSERT_EQ(rockit_create_venc(venc), 0);
    // A non-zero pool is destroyed and its fault consumed, but the failure does not change
    // teardown's result.
    venc.pool = 7;
    fault_inject("RK_MPI_MB_DestroyPool", 1);
    EXPECT_EQ(rockit_destroy_venc(venc), 0) << "the pool's result is not looked at";
    EXPECT_EQ(fault_pending(), 0u);
    // A failed stop comes back unlogged, a failed destroy logged.
    ASSERT_EQ(rockit_create_venc(venc), 0);
    // A failed StopRecvFrame is returned without a log line and ends teardown before DestroyChn,
    // so the channel is still there for the next attempt.
    fault_inject("RK_MPI_VENC_StopRecvFrame", 0x51);
    out = capture_output([&] { EXPECT_EQ(rockit_destroy_venc(venc), 0x51); }).out;
    EXPECT_EQ(occurrences(out, "destroy enc chn"), 0) << out;
    fault_inject("RK_MPI_VENC_DestroyChn", 0x52);
    out = capture_output([&] { EXPECT_EQ(rockit_destroy_venc(venc), 0x52); }).out;
    // A failed DestroyChn is returned and logged once with its code.
    EXPECT_EQ(occurrences(out, "52"), 1) << out;
}

// The stream thread on a channel fed by camera 0.
class StreamThread : public EncoderChannel {
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(EncoderChannel::SetUp());
        venc_ = pipe_like_ctx(kWidth, kHeight);
        ASSERT_EQ(rockit_init_venc(&venc_), 0);
    }
    void TearDown() override
    {
        fake_livecast_gate(true);
        // Joins a thread a test left running, after opening the gate so the join cannot hang.
        if (venc_.thread_id != 0)
            pthread_join(venc_.thread_id, nullptr);
        EncoderChannel::TearDown();
    }
    // Camera 0 at the test size, bound to the channel made from venc_, and the thread.
    void run(bool with_camera = true)
    {
        // Reset and livecast_init come before the channel is created, so the thread starts with an
        // empty fake session.
        fake_livecast_reset();
        livecast_init();
        ASSERT_EQ(rockit_create_venc(venc_), 0);
        if (with_camera) {
            VI_DEV_ATTR_S dev{};
            RK_MPI_VI_SetDevAttr(0, &dev);
            RK_MPI_VI_EnableDev(0);
            VI_DEV_BIND_PIPE_S bind{};
            bind.u32Num = 1;
            RK_MPI_VI_SetDevBindPipe(0, &bind);
            VI_CHN_ATTR_S attr{};
            attr.stSize = SIZE_S{kWidth, kHeight};
            attr.u32Depth = 1;
            attr.stIspOpt.u32BufCount = 2;
            ASSERT_EQ(RK_MPI_VI_SetChnAttr(0, 0, &attr), RK_SUCCESS);
            ASSERT_EQ(RK_MPI_VI_EnableChn(0, 0), RK_SUCCESS);
            // Binding camera 0 to encoder channel 0 is what feeds the channel frames; without it
            // the thread gets no stream.
            const MPP_CHN_S src{RK_ID_VI, 0, 0}, dest{RK_ID_VENC, 0, 0};
            ASSERT_EQ(RK_MPI_SYS_Bind(&src, &dest), RK_SUCCESS);
        }
        EXPECT_EQ(rockit_start_venc(&venc_), 0);
        ASSERT_NE(venc_.thread_id, 0u);
    }
    // Joins the thread (it must end by itself) and returns what it logged.
    void finish()
    {
        pthread_join(venc_.thread_id, nullptr);
        // Cleared so TearDown does not join the same thread again.
        venc_.thread_id = 0;
        EXPECT_EQ(__atomic_load_n(&venc_.thread_done, __ATOMIC_SEQ_CST), 1);
    }

    VENC_CTX_S venc_;
};

TEST_F(StreamThread, LoopCountFiveEndsAfterExactlyFivePacketsWrittenAndSent)
{
    const std::string dir = program_sandbox_root().dir() + "/out5";
    // out_dir points into dir, so dir must outlive the thread; finish joins before the test
    // returns.
    venc_.out_dir = dir.c_str();
    venc_.loop_count = 5;
    OutputCapture capture;
    run();
    finish();
    const std::string out = capture.end().out;
    EXPECT_EQ(occurrences(out, "venc get loopCount=5 stream!"), 1);
    EXPECT_EQ(occurrences(out, "streamcast_get_stream out"), 1);
    EXPECT_EQ(occurrences(out, "venc get chn 0 stream 5 refType"), 1);
    // No sixth packet is taken once loop_count is reached.
    EXPECT_EQ(occurrences(out, "venc get chn 0 stream 6 "), 0);
    const std::vector<FakePacket> sent = fake_livecast_packets();
    ASSERT_EQ(sent.size(), 5u);
    // The file holds the packets back to back, nothing else.
    std::vector<uint8_t> joined;
    for (const FakePacket &packet : sent)
        joined.insert(joined.end(), packet.bytes.begin(), packet.bytes.end());
    EXPECT_EQ(read_file(dir + "/venc_output_0.h264"), joined);
    // Each packet's pts is strictly greater than the one before.
    for (size_t i = 1; i < sent.size(); ++i)
        EXPECT_GT(sent[i].pts, sent[i - 1].pts);
    // Every packet went back: the channel goes on filling both its buffers.
    VENC_PACK_S pack{};
    VENC_STREAM_S stream{};
    stream.pstPack = &pack;
    // Both of the channel's stream buffers can be fetched again, which only works if the thread
    // released each packet it took.
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(RK_MPI_VENC_GetStream(0, &stream, test_wait::kDeadlineMs), RK_SUCCESS);
}

TEST_F(StreamThread, OutputFileNamesFollowTheCodec)
{
    struct Case {
        RK_U32 codec;
        RK_U32 rc_mode;
        const char *file;
    };
    const Case cases[] = {{8, 1, "venc_output_0.h264"},
                          {9, 5, "venc_output_0.mjpeg"},
                          {15, 5, "venc_output_0.unknow"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.codec);
        const std::string dir = program_sandbox_root().dir() + "/names" + std::to_string(c.codec);
        venc_.codec = c.codec;
        venc_.rc_mode = c.rc_mode;
        venc_.out_dir = dir.c_str();
        venc_.loop_count = 2;
        // Reset on every case because finish expects this run's thread to set it to 1.
        __atomic_store_n(&venc_.thread_done, 0, __ATOMIC_SEQ_CST);
        OutputCapture capture;
        // Codecs 9 and 15 start without the camera and are bound afterwards, so frames begin to
        // flow only once the thread is already waiting.
        run(c.codec == 8);
        if (c.codec != 8) {
            const MPP_CHN_S src{RK_ID_VI, 0, 0}, dest{RK_ID_VENC, 0, 0};
            ASSERT_EQ(RK_MPI_SYS_Bind(&src, &dest), RK_SUCCESS);
        }
        finish();
        const std::string out = capture.end().out;
        // Only the H.264 log line carries refType.
        EXPECT_EQ(occurrences(out, "refType"), c.codec == 8 ? 2 : 0);
        EXPECT_EQ(occurrences(out, "venc get chn 0 stream 2"), 1);
        EXPECT_FALSE(read_file(dir + "/" + c.file).empty());
        const MPP_CHN_S src{RK_ID_VI, 0, 0}, dest{RK_ID_VENC, 0, 0};
        // Unbinding and destroying channel 0 lets the next case create it again.
        ASSERT_EQ(RK_MPI_SYS_UnBind(&src, &dest), RK_SUCCESS);
        ASSERT_EQ(rockit_destroy_venc(venc_), 0);
    }
}

TEST_F(StreamThread, LoopCountMinusOneEndsAfterThePacketInHand)
{
    run();
    // After three packets the gate is closed and the test waits until the thread blocks in its
    // next send.
    ASSERT_TRUE(fake_livecast_wait(3));
    fake_livecast_gate(false);
    ASSERT_TRUE(fake_livecast_wait_blocked());
    const size_t in_hand = fake_livecast_count();
    OutputCapture capture;
    // Setting loop_count while the thread is blocked shows that -1 ends the loop after that send
    // and no further packet goes out.
    __atomic_store_n(&venc_.loop_count, -1, __ATOMIC_SEQ_CST);
    fake_livecast_gate(true);
    finish();
    const std::string out = capture.end().out;
    EXPECT_EQ(fake_livecast_count(), in_hand);
    EXPECT_EQ(occurrences(out, "venc exit!"), 1);
}

TEST_F(StreamThread, EndOfStreamIsWrittenAndSentAndCheckedBeforeTheLoopCount)
{
    const std::string dir = program_sandbox_root().dir() + "/eos";
    venc_.out_dir = dir.c_str();
    // recv_num 3 makes the third packet the end of stream; because that is checked first, the
    // equal loop count is never reported.
    venc_.recv_num = 3;
    venc_.loop_count = 3;
    OutputCapture capture;
    run();
    finish();
    const std::string out = capture.end().out;
    EXPECT_EQ(occurrences(out, "s32StreamCnt 3, use_time"), 1);
    EXPECT_EQ(occurrences(out, "venc chn 0 reach EOS stream, frame rate is"), 1);
    EXPECT_EQ(occurrences(out, "venc get loopCount"), 0);
    const std::vector<FakePacket> sent = fake_livecast_packets();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(read_file(dir + "/venc_output_0.h264").size(),
              sent[0].bytes.size() + sent[1].bytes.size() + sent[2].bytes.size());
}

TEST_F(StreamThread, NoPacketWithinThreeSecondsEndsTheStream)
{
    OutputCapture capture;
    const auto started = std::chrono::steady_clock::now();
    // No camera is bound, so no packet ever arrives; the thread gives up after at least 3000 ms
    // and sets thread_quit.
    run(false);
    finish();
    const auto took = std::chrono::steady_clock::now() - started;
    const std::string out = capture.end().out;
    EXPECT_GE(took, std::chrono::milliseconds(3000));
    EXPECT_EQ(occurrences(out, "Not get stream, timeout!"), 1);
    EXPECT_EQ(__atomic_load_n(&venc_.thread_quit, __ATOMIC_SEQ_CST), 1);
    EXPECT_EQ(fake_livecast_count(), 0u);
}

TEST_F(StreamThread, AnOutputFileThatCannotBeOpenedEndsTheThreadAtOnce)
{
    // A directory under /proc cannot be created, so the file open fails before any stream is read.
    venc_.out_dir = "/proc/no-such-dir";
    OutputCapture capture;
    run();
    finish();
    const std::string out = capture.end().out;
    EXPECT_EQ(occurrences(out, "chn 0 can't open file /proc/no-such-dir/venc_output_0.h264 in "
                               "get stream thread!"),
              1);
    EXPECT_EQ(occurrences(out, "venc get chn"), 0);
    EXPECT_EQ(fake_livecast_count(), 0u);
}

TEST_F(StreamThread, WithoutAnOutputDirectoryOnlyRtspGetsThePackets)
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    // Moves into the sandbox so that any file made from a missing directory would land where it
    // can be checked; the old directory is restored at the end.
    ASSERT_EQ(chdir(program_sandbox_root().dir().c_str()), 0);
    venc_.loop_count = 2;
    run();
    finish();
    EXPECT_EQ(fake_livecast_count(), 2u);
    EXPECT_TRUE(read_file("venc_output_0.h264").empty());
    // No file named after a null directory printed as "(null)" may appear.
    EXPECT_EQ(access("(null)", F_OK), -1);
    ASSERT_EQ(chdir(cwd), 0);
}

// Cleanly: thread_done set (finish), the output file closed again, nothing logged of a
// stream; with and without an output file open at the time.
TEST_F(StreamThread, APacketRecordThatCannotBeAllocatedEndsTheThreadCleanly)
{
    const std::string dir = program_sandbox_root().dir() + "/nopack";
    // First without an output file, then with one, so both exit paths after the failed allocation
    // are covered.
    for (const char *out_dir : {static_cast<const char *>(nullptr), dir.c_str()}) {
        SCOPED_TRACE(out_dir == nullptr ? "no output file" : "an output file");
        venc_.out_dir = out_dir;
        __atomic_store_n(&venc_.thread_done, 0, __ATOMIC_SEQ_CST);
        OutputCapture capture;
        // Armed just before start, so the next allocation of exactly one packet record fails.
        g_fail_malloc_size.store(sizeof(VENC_PACK_S));
        run(false);
        finish();
        const std::string out = capture.end().out;
        // A size back at 0 proves that the allocation was attempted and failed.
        EXPECT_EQ(g_fail_malloc_size.load(), 0u) << "the record's allocation failed";
        EXPECT_EQ(occurrences(out, "can't allocate a packet record"), 1);
        EXPECT_EQ(occurrences(out, "Not get stream"), 0);
        EXPECT_EQ(occurrences(out, "streamcast_get_stream out"), 0);
        if (out_dir != nullptr) {
            const std::string file = dir + "/venc_output_0.h264";
            ASSERT_EQ(access(file.c_str(), F_OK), 0) << "no output file was made";
            EXPECT_FALSE(open_here(file)) << "the output file stayed open";
        }
        ASSERT_EQ(rockit_destroy_venc(venc_), 0);
    }
}

TEST_F(StreamThread, TheOutputFileOfALoopCountRunPlaysWithExactlyThatManyPictures)
{
    const std::string dir = program_sandbox_root().dir() + "/played";
    venc_.out_dir = dir.c_str();
    venc_.loop_count = 30;
    // rtsp 0 keeps packets away from the session, so only the file holds the stream.
    venc_.rtsp = 0;
    run();
    finish();
    EXPECT_EQ(fake_livecast_count(), 0u) << "rtsp 0 sends nothing";
    const std::string file = dir + "/venc_output_0.h264";
    // An external probe counts 30 frames, reports the High profile matching profile 100 set on the
    // channel, and decodes all 30 pictures at 640x480.
    EXPECT_EQ(probe_stream_entry(file, "nb_read_frames", "-count_frames"), "30");
    EXPECT_EQ(probe_stream_entry(file, "profile"), "High");
    std::vector<unsigned char> picture;
    EXPECT_EQ(probe_decode_luma(file, kWidth, kHeight, &picture), 30);
}

} // namespace
