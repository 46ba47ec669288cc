// The encoder stand-in: channel state rules and codes, and real streams from bound
// camera pictures, read back through ffprobe and ffmpeg.

#include "fault_inject.h"
#include "mpi_media_testing.h"
#include "mpi_test_util.h"
#include "mpi_testing.h"
#include "mpi_venc_testing.h"
#include "test_wait.h"
#include "venc_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

// libx265 (3.5) keeps a few small blocks of every encoder it opens past
// x265_encoder_close (copies of the settings' strings, filter buffers). They are the
// library's, not the stand-in's: leak checking leaves that library alone.
extern "C" const char *__lsan_default_suppressions();
// LeakSanitizer reads its default suppressions from this function. The one pattern here covers any
// leak whose stack passes through libx265.so.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libx265.so\n";
}

namespace {

constexpr VI_PIPE kPipe = 0;
constexpr VI_CHN kViChn = 0;
constexpr VENC_CHN kChn = 0;
constexpr RK_U32 kWidth = 640;
constexpr RK_U32 kHeight = 480;
// Packet waits use the shared test deadline rather than a number of their own.
constexpr RK_S32 kPacketWaitMs = test_wait::kDeadlineMs;

// Builds an H.264 High-profile CBR channel. At 640x480 the buffer is 640*480*3/2 = 460800 bytes,
// with 4 stream buffers, a GOP of 10 and a bit rate of 2000.
VENC_CHN_ATTR_S h264_attr(RK_U32 width, RK_U32 height)
{
    VENC_CHN_ATTR_S attr{};
    VENC_ATTR_S &a = attr.stVencAttr;
    a.enType = RK_VIDEO_ID_AVC;
    a.enPixelFormat = RK_FMT_YUV420SP;
    a.u32Profile = H264E_PROFILE_HIGH;
    a.u32PicWidth = a.u32VirWidth = width;
    a.u32PicHeight = a.u32VirHeight = height;
    a.u32BufSize = width * height * 3 / 2;
    a.u32StreamBufCnt = 4;
    attr.stRcAttr.enRcMode = VENC_RC_MODE_H264CBR;
    attr.stRcAttr.stH264Cbr.u32Gop = 10;
    attr.stRcAttr.stH264Cbr.u32BitRate = 2000;
    return attr;
}

// A high-quality fixed-QP channel, for looking at the pictures.
VENC_CHN_ATTR_S fixqp_attr(RK_U32 width, RK_U32 height)
{
    VENC_CHN_ATTR_S attr = h264_attr(width, height);
    // The rate-control record is zeroed first so no CBR field from h264_attr stays beside the
    // fixed-QP values.
    attr.stRcAttr = VENC_RC_ATTR_S{};
    attr.stRcAttr.enRcMode = VENC_RC_MODE_H264FIXQP;
    attr.stRcAttr.stH264FixQp = VENC_H264_FIXQP_S{10, 0, 0, 0, 0, 18, 20, 20};
    return attr;
}

// Holds a copy of a packet's bytes, so it stays readable after the stream buffer is given back.
struct Packet {
    std::vector<unsigned char> bytes;
    RK_U64 pts;
    VENC_REF_TYPE_E ref_type;
    bool stream_end;
};

class Venc : public MediaFrameworkTest {
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MediaFrameworkTest::SetUp());
        blocks_before_ = mpi_test_block_count();
    }
    void TearDown() override
    {
        MediaFrameworkTest::TearDown();
        // After the base TearDown, no block may remain, the encoder's stream buffers included.
        EXPECT_EQ(mpi_test_block_count(), 0u);
    }

    // Camera channel 0 of pipe 0 at the test size, bound to encoder channel kChn made
    // with `attr`, receiving `count` pictures.
    void stream_from_camera(const VENC_CHN_ATTR_S &attr, RK_S32 count = -1)
    {
        // The steps run in order: camera up, channel made, bind, then reception started. A failing
        // step ends the test.
        ASSERT_EQ(test_vi_bring_up(kPipe, kViChn, test_vi_attr(kWidth, kHeight, 3)), RK_SUCCESS);
        ASSERT_EQ(RK_MPI_VENC_CreateChn(kChn, &attr), RK_SUCCESS);
        const MPP_CHN_S src{RK_ID_VI, kPipe, kViChn}, dest{RK_ID_VENC, 0, kChn};
        ASSERT_EQ(RK_MPI_SYS_Bind(&src, &dest), RK_SUCCESS);
        start(count);
    }
    void start(RK_S32 count)
    {
        // count is the number of pictures to take in, and the tests that read on without end pass
        // -1.
        VENC_RECV_PIC_PARAM_S recv{count};
        ASSERT_EQ(RK_MPI_VENC_StartRecvFrame(kChn, &recv), RK_SUCCESS);
    }

    // Takes (and gives back) the next packet.
    bool next_packet(Packet *packet, RK_S32 wait_ms = kPacketWaitMs)
    {
        VENC_PACK_S pack{};
        VENC_STREAM_S stream{};
        stream.pstPack = &pack;
        // Any failure, a timeout included, returns false and leaves packet as it was.
        if (RK_MPI_VENC_GetStream(kChn, &stream, wait_ms) != RK_SUCCESS)
            return false;
        const auto *data =
            static_cast<const unsigned char *>(RK_MPI_MB_Handle2VirAddr(pack.pMbBlk));
        // Only the u32Len bytes from u32Offset are copied out of the block's mapping.
        packet->bytes.assign(data + pack.u32Offset, data + pack.u32Offset + pack.u32Len);
        packet->pts = pack.u64PTS;
        packet->ref_type = stream.stH264Info.enRefType;
        packet->stream_end = pack.bStreamEnd == RK_TRUE;
        EXPECT_EQ(stream.u32PackCount, 1u);
        // The packet is given back at once, so taking packets never uses up the channel's stream
        // buffers.
        EXPECT_EQ(RK_MPI_VENC_ReleaseStream(kChn, &stream), RK_SUCCESS);
        return true;
    }

    // The next `count` packets, back to back, also written to `path`.
    std::vector<Packet> take(int count, const std::string &path)
    {
        std::vector<Packet> packets;
        std::vector<unsigned char> all;
        Packet packet;
        // Stops early when a packet does not come in time, and the file then holds whatever did
        // come.
        while (static_cast<int>(packets.size()) < count && next_packet(&packet)) {
            all.insert(all.end(), packet.bytes.begin(), packet.bytes.end());
            packets.push_back(packet);
        }
        // The access units laid back to back form an Annex-B stream that ffprobe and ffmpeg can
        // read.
        probe_write_file(path, all);
        return packets;
    }

    // An encoder channel made with `attr`, changed by `configure` once it exists, bound
    // to the camera (brought up on first use) and receiving `count` pictures: the packets
    // it made, also written to `path`. The channel is destroyed again.
    std::vector<Packet> encode_once(const VENC_CHN_ATTR_S &attr,
                                    const std::function<void()> &configure, int count,
                                    const std::string &path)
    {
        // The camera is brought up once per test and stays up between calls; only the channel is
        // made and destroyed each time.
        if (!camera_up_) {
            EXPECT_EQ(test_vi_bring_up(kPipe, kViChn, test_vi_attr(kWidth, kHeight, 3)),
                      RK_SUCCESS);
            camera_up_ = true;
        }
        std::vector<Packet> packets;
        if (RK_MPI_VENC_CreateChn(kChn, &attr) != RK_SUCCESS) {
            ADD_FAILURE() << "the channel was refused";
            return packets;
        }
        // configure runs after the channel exists and before the bind and reception, so its
        // settings apply from the first picture.
        configure();
        const MPP_CHN_S src{RK_ID_VI, kPipe, kViChn}, dest{RK_ID_VENC, 0, kChn};
        EXPECT_EQ(RK_MPI_SYS_Bind(&src, &dest), RK_SUCCESS);
        VENC_RECV_PIC_PARAM_S recv{count};
        EXPECT_EQ(RK_MPI_VENC_StartRecvFrame(kChn, &recv), RK_SUCCESS);
        packets = take(count, path);
        // Unbinding and destroying leaves channel kChn free for the next call.
        EXPECT_EQ(RK_MPI_SYS_UnBind(&src, &dest), RK_SUCCESS);
        EXPECT_EQ(RK_MPI_VENC_DestroyChn(kChn), RK_SUCCESS);
        return packets;
    }

    size_t blocks_before_ = 0;
    bool camera_up_ = false;
};

// NAL unit types of an Annex-B access unit, in order.
std::vector<int> nal_types(const std::vector<unsigned char> &au)
{
    std::vector<int> types;
    // Finds the three-byte start code 00 00 01; a four-byte one is found one byte in. The byte
    // after it holds the NAL type in its low five bits, so 0x67 gives 7 and 0x65 gives 5.
    for (size_t i = 0; i + 3 < au.size(); ++i)
        if (au[i] == 0 && au[i + 1] == 0 && au[i + 2] == 1) {
            types.push_back(au[i + 3] & 0x1f);
            // With the loop's own step, scanning resumes at the header byte.
            i += 2;
        }
    return types;
}

TEST_F(Venc, RefusesUnknownChannelsMissingRecordsAndCodecsItDoesNotHave)
{
    VENC_CHN_ATTR_S attr = h264_attr(kWidth, kHeight);
    // -1 and VENC_MAX_CHN_NUM lie just outside the valid channel numbers.
    EXPECT_EQ(RK_MPI_VENC_CreateChn(-1, &attr), RK_ERR_VENC_INVALID_CHNID);
    EXPECT_EQ(RK_MPI_VENC_CreateChn(VENC_MAX_CHN_NUM, &attr), RK_ERR_VENC_INVALID_CHNID);
    EXPECT_EQ(RK_MPI_VENC_CreateChn(kChn, nullptr), RK_ERR_VENC_NULL_PTR);
    EXPECT_EQ(RK_MPI_VENC_DestroyChn(kChn), RK_ERR_VENC_UNEXIST);
    EXPECT_EQ(RK_MPI_VENC_StopRecvFrame(kChn), RK_ERR_VENC_UNEXIST);
    for (RK_CODEC_ID_E codec : {RK_VIDEO_ID_MPEG2VIDEO, RK_VIDEO_ID_VP8, RK_VIDEO_ID_Unused}) {
        SCOPED_TRACE(codec);
        attr.stVencAttr.enType = codec;
        // A codec it cannot encode gets the same value that RK_ERR_MAKE(RK_ID_VENC,
        // RK_ERR_NOT_SUPPORT) yields in the error-code test.
        EXPECT_EQ(RK_MPI_VENC_CreateChn(kChn, &attr), static_cast<RK_S32>(0xA0048008));
    }
    attr = h264_attr(kWidth, kHeight);
    ASSERT_EQ(RK_MPI_VENC_CreateChn(kChn, &attr), RK_SUCCESS);
    // A second create on a live channel is refused.
    EXPECT_EQ(RK_MPI_VENC_CreateChn(kChn, &attr), RK_ERR_VENC_EXIST);
    EXPECT_EQ(RK_MPI_VENC_GetStream(kChn, nullptr, 0), RK_ERR_VENC_NULL_PTR);
    VENC_STREAM_S no_pack{};
    // A stream record without a pack pointer counts as a null argument.
    EXPECT_EQ(RK_MPI_VENC_GetStream(kChn, &no_pack, 0), RK_ERR_VENC_NULL_PTR);
    EXPECT_EQ(RK_MPI_VENC_StartRecvFrame(kChn, nullptr), RK_ERR_VENC_NULL_PTR);
    EXPECT_EQ(RK_MPI_VENC_SetRoiAttr(kChn, nullptr), RK_ERR_VENC_NULL_PTR);
    // The injected code is returned as it is, even though it is not one of the defined errors.
    fault_inject("RK_MPI_VENC_SetChnParam", 0x4321);
    VENC_CHN_PARAM_S param{};
    EXPECT_EQ(RK_MPI_VENC_SetChnParam(kChn, &param), 0x4321);
    // While the framework is stopped, calls return NOTREADY until it is started again.
    RK_MPI_SYS_Exit();
    EXPECT_EQ(RK_MPI_VENC_CreateChn(1, &attr), RK_ERR_VENC_NOTREADY);
    ASSERT_EQ(RK_MPI_SYS_Init(), RK_SUCCESS);
    // The framework's exit took the channel with it.
    EXPECT_EQ(RK_MPI_VENC_DestroyChn(kChn), RK_ERR_VENC_UNEXIST);
}

TEST_F(Venc, RefusesBadValuesAndChangesItsStateForbids)
{
    struct Case {
        const char *what;
        void (*spoil)(VENC_CHN_ATTR_S *);
        RK_S32 code;
    };
    // Each case spoils one field of a valid record. RGB input is refused as unsupported, and the
    // others as illegal values.
    const Case cases[] = {
        {"MJPEG mode on H.264",
         [](VENC_CHN_ATTR_S *a) { a->stRcAttr.enRcMode = VENC_RC_MODE_MJPEGCBR; },
         RK_ERR_VENC_ILLEGAL_PARAM},
        {"no mode", [](VENC_CHN_ATTR_S *a) { a->stRcAttr.enRcMode = VENC_RC_MODE_BUTT; },
         RK_ERR_VENC_ILLEGAL_PARAM},
        {"bit rate 0", [](VENC_CHN_ATTR_S *a) { a->stRcAttr.stH264Cbr.u32BitRate = 0; },
         RK_ERR_VENC_ILLEGAL_PARAM},
        {"no stream buffer", [](VENC_CHN_ATTR_S *a) { a->stVencAttr.u32StreamBufCnt = 0; },
         RK_ERR_VENC_ILLEGAL_PARAM},
        {"empty buffer", [](VENC_CHN_ATTR_S *a) { a->stVencAttr.u32BufSize = 0; },
         RK_ERR_VENC_ILLEGAL_PARAM},
        {"stride below width", [](VENC_CHN_ATTR_S *a) { a->stVencAttr.u32VirWidth = 320; },
         RK_ERR_VENC_ILLEGAL_PARAM},
        {"RGB input", [](VENC_CHN_ATTR_S *a) { a->stVencAttr.enPixelFormat = RK_FMT_BGRA8888; },
         RK_ERR_VENC_NOT_SUPPORT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        VENC_CHN_ATTR_S attr = h264_attr(kWidth, kHeight);
        c.spoil(&attr);
        EXPECT_EQ(RK_MPI_VENC_CreateChn(kChn, &attr), c.code);
    }
    VENC_CHN_ATTR_S attr = h264_attr(kWidth, kHeight);
    ASSERT_EQ(RK_MPI_VENC_CreateChn(kChn, &attr), RK_SUCCESS);
    VENC_RECV_PIC_PARAM_S none{0};
    // A count of 0 pictures is refused.
    EXPECT_EQ(RK_MPI_VENC_StartRecvFrame(kChn, &none), RK_ERR_VENC_ILLEGAL_PARAM);
    EXPECT_EQ(RK_MPI_VENC_SetChnRotation(kChn, static_cast<ROTATION_E>(4)),
              RK_ERR_VENC_ILLEGAL_PARAM);
    VENC_ROI_ATTR_S roi{};
    roi.u32Index = VENC_MAX_ROI_NUM;
    // u32Index must be below VENC_MAX_ROI_NUM.
    EXPECT_EQ(RK_MPI_VENC_SetRoiAttr(kChn, &roi), RK_ERR_VENC_ILLEGAL_PARAM);
    VENC_CHN_PARAM_S param{};
    param.stCropCfg.enCropType = VENC_CROP_ONLY;
    // x 600 plus width 100 reaches 700, past the 640-pixel picture.
    param.stCropCfg.stCropRect = RECT_S{600, 0, 100, 100}; // past the right edge
    EXPECT_EQ(RK_MPI_VENC_SetChnParam(kChn, &param), RK_ERR_VENC_ILLEGAL_PARAM);
    // Settings of other codecs.
    VENC_H265_TRANS_S h265{};
    EXPECT_EQ(RK_MPI_VENC_SetH265Trans(kChn, &h265), RK_ERR_VENC_NOT_SUPPORT);
    VENC_JPEG_PARAM_S jpeg{};
    EXPECT_EQ(RK_MPI_VENC_SetJpegParam(kChn, &jpeg), RK_ERR_VENC_NOT_SUPPORT);
    VENC_MJPEG_PARAM_S mjpeg{};
    EXPECT_EQ(RK_MPI_VENC_SetMjpegParam(kChn, &mjpeg), RK_ERR_VENC_NOT_SUPPORT);
    // A channel keeps its codec and buffers; a receiving one is not destroyed.
    VENC_CHN_ATTR_S other = attr;
    other.stVencAttr.u32StreamBufCnt = 8;
    // Changing the buffer count of an existing channel is not permitted.
    EXPECT_EQ(RK_MPI_VENC_SetChnAttr(kChn, &other), RK_ERR_VENC_NOT_PERM);
    start(-1);
    // A receiving channel must be stopped before it can be destroyed.
    EXPECT_EQ(RK_MPI_VENC_DestroyChn(kChn), RK_ERR_VENC_NOT_PERM);
    EXPECT_EQ(RK_MPI_VENC_StopRecvFrame(kChn), RK_SUCCESS);
    EXPECT_EQ(RK_MPI_VENC_DestroyChn(kChn), RK_SUCCESS);
}

TEST_F(Venc, CameraPicturesBecomeHighProfileH264WithParameterSetsBeforeEveryIdr)
{
    stream_from_camera(h264_attr(kWidth, kHeight));
    // Steady-clock microseconds, the clock the packets' PTS are compared with below.
    const RK_U64 started =
        static_cast<RK_U64>(std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count());
    const std::string path = program_sandbox_root().dir() + "/camera.h264";
    // 25 pictures at GOP 10 put IDRs at 0, 10 and 20, hence 3 below.
    const std::vector<Packet> packets = take(25, path);
    ASSERT_EQ(packets.size(), 25u);
    int idrs = 0;
    for (size_t i = 0; i < packets.size(); ++i) {
        SCOPED_TRACE(i);
        const std::vector<int> types = nal_types(packets[i].bytes);
        ASSERT_FALSE(types.empty());
        const bool idr = packets[i].ref_type == BASE_IDRSLICE;
        idrs += idr;
        // Every IDR picture carries SPS and PPS in front; other pictures do not.
        EXPECT_EQ(types.front() == 7, idr);
        EXPECT_EQ(std::count(types.begin(), types.end(), 5) > 0, idr);
        EXPECT_EQ(i % 10 == 0, idr) << "GOP of 10";
        EXPECT_FALSE(packets[i].stream_end);
        // The camera's monotonic capture times, rising at the sensor's rate.
        EXPECT_GT(packets[i].pts + 5000000, started);
        if (i > 0) {
            EXPECT_GT(packets[i].pts, packets[i - 1].pts);
        }
    }
    EXPECT_EQ(idrs, 3);
    EXPECT_EQ(probe_stream_entry(path, "codec_name"), "h264");
    EXPECT_EQ(probe_stream_entry(path, "profile"), "High");
    EXPECT_EQ(probe_stream_entry(path, "width"), "640");
    EXPECT_EQ(probe_stream_entry(path, "height"), "480");
    std::vector<unsigned char> picture;
    // All 25 pictures must decode, so the stream is whole.
    EXPECT_EQ(probe_decode_luma(path, kWidth, kHeight, &picture), 25);
}

TEST_F(Venc, CountedReceptionFlagsItsLastPacketAndStopsThere)
{
    stream_from_camera(h264_attr(kWidth, kHeight), 5);
    Packet packet;
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        VencCounters seen;
        mpi_test_venc_counters(kChn, &seen);
        // The counters are read before each wait, so a failure shows how far the channel got.
        ASSERT_TRUE(next_packet(&packet)) << "received " << seen.received << " encoded "
                                          << seen.encoded << " opens " << seen.encoder_opens;
        EXPECT_EQ(packet.stream_end, i == 5);
    }
    EXPECT_FALSE(mpi_test_venc_receiving(kChn));
    const auto before = std::chrono::steady_clock::now();
    // The sixth wait must time out and last its full 300 ms.
    EXPECT_FALSE(next_packet(&packet, 300)) << "no sixth packet";
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(300));
    VencCounters counters;
    ASSERT_TRUE(mpi_test_venc_counters(kChn, &counters));
    EXPECT_EQ(counters.received, 5u);
    EXPECT_EQ(counters.encoded, 5u);
    // Counting starts anew.
    start(2);
    ASSERT_TRUE(next_packet(&packet));
    EXPECT_FALSE(packet.stream_end);
    ASSERT_TRUE(next_packet(&packet));
    EXPECT_TRUE(packet.stream_end);
}

TEST_F(Venc, PacketsNotGivenBackHoldTheStreamBuffers)
{
    VENC_CHN_ATTR_S attr = h264_attr(kWidth, kHeight);
    // Two stream buffers, both held by the two packets taken below.
    attr.stVencAttr.u32StreamBufCnt = 2;
    stream_from_camera(attr);
    VENC_PACK_S packs[3]{};
    VENC_STREAM_S streams[3]{};
    for (int i = 0; i < 2; ++i) {
        streams[i].pstPack = &packs[i];
        ASSERT_EQ(RK_MPI_VENC_GetStream(kChn, &streams[i], kPacketWaitMs), RK_SUCCESS);
    }
    EXPECT_NE(packs[0].pMbBlk, packs[1].pMbBlk);
    streams[2].pstPack = &packs[2];
    // With both buffers held, a third GetStream finds nothing within 300 ms, and pictures that
    // arrive meanwhile are dropped.
    EXPECT_EQ(RK_MPI_VENC_GetStream(kChn, &streams[2], 300), RK_ERR_VENC_BUF_EMPTY);
    VencCounters counters;
    ASSERT_TRUE(mpi_test_venc_counters(kChn, &counters));
    EXPECT_GT(counters.buffer_dropped, 0u) << "pictures dropped while both buffers were held";
    // A packet given back twice, or one never taken, is refused.
    ASSERT_EQ(RK_MPI_VENC_ReleaseStream(kChn, &streams[0]), RK_SUCCESS);
    // A second release of the same packet is refused.
    EXPECT_EQ(RK_MPI_VENC_ReleaseStream(kChn, &streams[0]), RK_ERR_VENC_ILLEGAL_PARAM);
    ASSERT_EQ(RK_MPI_VENC_GetStream(kChn, &streams[2], kPacketWaitMs), RK_SUCCESS);
    // The next packet lands in the buffer that was just released.
    EXPECT_EQ(packs[2].pMbBlk, packs[0].pMbBlk);
    EXPECT_EQ(RK_MPI_VENC_ReleaseStream(kChn, &streams[1]), RK_SUCCESS);
    EXPECT_EQ(RK_MPI_VENC_ReleaseStream(kChn, &streams[2]), RK_SUCCESS);
}

TEST_F(Venc, APacketLargerThanAStreamBufferIsDroppedAndTheStreamResumesAtAnIdrThatFits)
{
    VENC_CHN_ATTR_S attr = fixqp_attr(kWidth, kHeight);
    // Smaller than the first IDR picture (x264 puts its settings text into that one
    // only), larger than the others.
    attr.stVencAttr.u32BufSize = 700;
    // With 700 bytes the first IDR is dropped as oversize. The first packet must then be a later
    // IDR with its SPS, never a picture that refers to the lost one.
    stream_from_camera(attr);
    Packet packet;
    ASSERT_TRUE(next_packet(&packet));
    EXPECT_LE(packet.bytes.size(), 700u);
    EXPECT_EQ(packet.ref_type, BASE_IDRSLICE) << "nothing that refers to a lost picture";
    const std::vector<int> types = nal_types(packet.bytes);
    EXPECT_EQ(types.front(), 7);
    VencCounters counters;
    ASSERT_TRUE(mpi_test_venc_counters(kChn, &counters));
    EXPECT_GT(counters.oversize_dropped, 0u);
}

TEST_F(Venc, FrameRateControlEncodesOnlyItsShare)
{
    stream_from_camera(h264_attr(kWidth, kHeight));
    VENC_CHN_PARAM_S param{};
    // Source 30 and destination 10, so one of every three pictures is encoded.
    param.stFrameRate = VENC_FRAME_RATE_S{RK_TRUE, 30, 1, 10, 1};
    ASSERT_EQ(RK_MPI_VENC_SetChnParam(kChn, &param), RK_SUCCESS);
    Packet packet;
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(next_packet(&packet));
    VencCounters counters;
    ASSERT_TRUE(mpi_test_venc_counters(kChn, &counters));
    // Two of every three pictures left out (the first few came before the setting).
    EXPECT_GE(counters.rate_dropped + 4, 2 * (counters.received - 2));
    // At least one picture was left out by the control.
    EXPECT_GT(counters.rate_dropped, 0u);
}

// ffmpeg's trace of every header field of the stream in `path`.
std::string header_trace(const std::string &path)
{
    // -c copy keeps the stream undecoded. trace_headers writes each parsed header field to stderr,
    // and 2>&1 joins it into the returned text.
    return probe_run("ffmpeg -hide_banner -nostdin -i '" + path +
                     "' -c copy -bsf:v trace_headers -f null - 2>&1");
}

// The first value that the trace shows for `field` (such as the sequence parameter
// set's "num_units_in_tick"); empty when there is none.
std::string traced_value(const std::string &trace, const std::string &field)
{
    // The spaces around the field keep its name from matching inside a longer one.
    const size_t at = trace.find(" " + field + " ");
    const size_t line_end = trace.find('\n', at);
    const size_t value = trace.find("= ", at);
    // Empty when the field is missing or its line has no "= ". Otherwise the text after "= " up to
    // the line end is returned, so a line ending "num_units_in_tick = 1" gives "1".
    if (at == std::string::npos || value == std::string::npos || value > line_end)
        return {};
    return trace.substr(value + 2, line_end - value - 2);
}

TEST_F(Venc, StreamTimingSaysTheChannelsFrameRate)
{
    struct Case {
        const char *what;
        RK_CODEC_ID_E codec;
        VENC_FRAME_RATE_S control;
        RK_U32 planned_num; // the rate-control record's destination rate
        bool rich_vui;      // an extended aspect ratio and colours before the timing
        const char *rate;   // as ffprobe says it
        const char *units_in_tick, *time_scale; // H.264: a frame is two ticks
    };
    const VENC_FRAME_RATE_S off{};
    auto on = [](RK_S32 src_num, RK_S32 src_den, RK_S32 dst_num, RK_S32 dst_den) {
        return VENC_FRAME_RATE_S{RK_TRUE, src_num, src_den, dst_num, dst_den};
    };
    // H.264 counts two ticks per frame, so time_scale is twice the rate times num_units_in_tick:
    // 25/1 gives 1 and 50, and 24000/1001 gives 1001 and 48000. A destination above the source
    // keeps the source's rate.
    const Case cases[] = {
        {"no frame-rate control: the sensors' rate", RK_VIDEO_ID_AVC, off, 0, false, "30/1", "1",
         "60"},
        {"the streaming pipe's control, 25 to 25", RK_VIDEO_ID_AVC, on(25, 1, 25, 1), 0, false,
         "25/1", "1", "50"},
        {"a control that drops pictures, 30 to 10", RK_VIDEO_ID_AVC, on(30, 1, 10, 1), 0, false,
         "10/1", "1", "20"},
        {"a destination above the source: the source's rate", RK_VIDEO_ID_AVC,
         on(24000, 1001, 30, 1), 0, false, "24000/1001", "1001", "48000"},
        {"no control: the rate the record plans for", RK_VIDEO_ID_AVC, off, 15, false, "15/1", "1",
         "30"},
        {"an aspect ratio and colours ahead of the timing", RK_VIDEO_ID_AVC, on(30, 1, 15, 1), 0,
         true, "15/1", "1", "30"},
        {"H.265, a control that drops pictures", RK_VIDEO_ID_HEVC, on(30, 1, 10, 1), 0, false,
         "10/1", nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        VENC_CHN_ATTR_S attr = h264_attr(kWidth, kHeight);
        // H.265 takes its own CBR mode. Its tick values are null, so the header trace is not
        // checked for it.
        if (c.codec == RK_VIDEO_ID_HEVC) {
            attr.stVencAttr.enType = RK_VIDEO_ID_HEVC;
            attr.stRcAttr.enRcMode = VENC_RC_MODE_H265CBR;
        }
        attr.stRcAttr.stH264Cbr.fr32DstFrameRateNum = c.planned_num;
        // The denominator is 1 only when a planned rate is given, and 0 otherwise.
        attr.stRcAttr.stH264Cbr.fr32DstFrameRateDen = c.planned_num != 0 ? 1 : 0;
        // Captures c by reference, which works because encode_once calls it within this iteration.
        auto configure = [&c] {
            VENC_CHN_PARAM_S param{};
            param.stFrameRate = c.control;
            EXPECT_EQ(RK_MPI_VENC_SetChnParam(kChn, &param), RK_SUCCESS);
            if (!c.rich_vui)
                return;
            VENC_H264_VUI_S vui{};
            EXPECT_EQ(RK_MPI_VENC_GetH264Vui(kChn, &vui), RK_SUCCESS);
            // The trace below must show sar_width 5 and colour_primaries 1 from these settings.
            vui.stVuiAspectRatio = VENC_VUI_ASPECT_RATIO_S{1, 255, 5, 4};
            vui.stVuiVideoSignal.colour_description_present_flag = 1;
            vui.stVuiVideoSignal.colour_primaries = 1;
            vui.stVuiVideoSignal.transfer_characteristics = 1;
            vui.stVuiVideoSignal.matrix_coefficients = 1;
            EXPECT_EQ(RK_MPI_VENC_SetH264Vui(kChn, &vui), RK_SUCCESS);
        };
        const std::string path =
            program_sandbox_root().dir() + "/timing." + (c.units_in_tick ? "h264" : "h265");
        EXPECT_EQ(encode_once(attr, configure, 3, path).size(), 3u);
        EXPECT_EQ(probe_stream_entry(path, "r_frame_rate"), c.rate);
        if (c.units_in_tick != nullptr) {
            const std::string trace = header_trace(path);
            EXPECT_EQ(traced_value(trace, "num_units_in_tick"), c.units_in_tick);
            EXPECT_EQ(traced_value(trace, "time_scale"), c.time_scale);
            // No cpb_removal_delay field, so the stream carries no HRD timing.
            EXPECT_EQ(traced_value(trace, "cpb_removal_delay"), "") << "HRD timing in other ticks";
            if (c.rich_vui) {
                EXPECT_EQ(traced_value(trace, "sar_width"), "5");
                EXPECT_EQ(traced_value(trace, "colour_primaries"), "1");
            }
        }
        std::vector<unsigned char> picture;
        EXPECT_EQ(probe_decode_luma(path, kWidth, kHeight, &picture), 3);
    }
}

TEST_F(Venc, RotationTurnsThePictureClockwise)
{
    stream_from_camera(fixqp_attr(kWidth, kHeight));
    ASSERT_EQ(RK_MPI_VENC_SetChnRotation(kChn, ROTATION_90), RK_SUCCESS);
    Packet packet;
    // Skip what was encoded before the turn: the next IDR starts the turned stream.
    do
        ASSERT_TRUE(next_packet(&packet));
    // Each packet is written alone and probed until one reports width 480, the first IDR of the
    // turned 480x640 stream.
    while (probe_stream_entry(
               [&] {
                   probe_write_file(program_sandbox_root().dir() + "/probe.h264", packet.bytes);
                   return program_sandbox_root().dir() + "/probe.h264";
               }(),
               "width") != "480");
    const std::string path = program_sandbox_root().dir() + "/turned.h264";
    probe_write_file(path, packet.bytes);
    std::vector<unsigned char> picture;
    // The turned picture is 480 wide and 640 high, so its luma stride is kHeight.
    ASSERT_EQ(probe_decode_luma(path, kHeight, kWidth, &picture), 1);
    // The marker of the top-left corner now lies in the top-right one.
    const RK_U32 side = mpi_test_sensor_marker_side(kWidth, kHeight);
    const unsigned char *luma = picture.data();
    // Row side/2, column 479 - side/2 is where the white centre lands near the right edge. The
    // dark edge sample is read the same way at side/8.
    EXPECT_GT(luma[(side / 2) * kHeight + (kHeight - 1 - side / 2)], 200);
    EXPECT_LT(luma[(side / 8) * kHeight + (kHeight - 1 - side / 8)], 60);
    EXPECT_FALSE(test_marker_at_top_left(luma, kHeight, side));
}

// The first picture of `path` decoded to I420 (width x height); empty when ffmpeg fails.
std::vector<unsigned char> decode_i420(const std::string &path, RK_U32 width, RK_U32 height)
{
    int status = 0;
    // Asks for raw planar 4:2:0 output of the first picture only.
    const std::string out = probe_run("ffmpeg -v error -nostdin -i '" + path +
                                          "' -frames:v 1 -f rawvideo -pix_fmt yuv420p -",
                                      &status);
    // A 448x384 picture must give 448*384*3/2 = 258048 bytes. Any other count, or a nonzero ffmpeg
    // status, returns empty.
    if (status != 0 || out.size() != static_cast<size_t>(width) * height * 3 / 2)
        return {};
    return std::vector<unsigned char>(out.begin(), out.end());
}

TEST_F(Venc, DecodedPicturesShowTheCamerasColoursWhereTheSettingsPutThem)
{
    // Points on the colour bars below the moving box, each compared in Y, U and V with
    // the sensor's picture where the crop and the mirror of the channel take it from.
    struct Case {
        const char *what;
        VENC_CROP_INFO_S crop;
        MIRROR_E mirror;
        RK_U32 width, height; // encoded
    };
    VENC_CROP_INFO_S cropped{};
    cropped.enCropType = VENC_CROP_ONLY;
    // A 448x384 window whose top-left corner is at sensor pixel 96, 64.
    cropped.stCropRect = RECT_S{96, 64, 448, 384};
    const Case cases[] = {
        {"the whole picture", VENC_CROP_INFO_S{}, MIRROR_NONE, kWidth, kHeight},
        {"a part of it", cropped, MIRROR_NONE, 448, 384},
        {"mirrored", VENC_CROP_INFO_S{}, MIRROR_HORIZONTAL, kWidth, kHeight},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        VENC_CHN_ATTR_S attr = fixqp_attr(kWidth, kHeight);
        attr.stVencAttr.enMirror = c.mirror;
        auto configure = [&c] {
            VENC_CHN_PARAM_S param{};
            param.stCropCfg = c.crop;
            EXPECT_EQ(RK_MPI_VENC_SetChnParam(kChn, &param), RK_SUCCESS);
        };
        const std::string path = program_sandbox_root().dir() + "/colours.h264";
        ASSERT_EQ(encode_once(attr, configure, 1, path).size(), 1u);
        const std::vector<unsigned char> yuv = decode_i420(path, c.width, c.height);
        ASSERT_FALSE(yuv.empty()) << "no " << c.width << "x" << c.height << " picture";
        // The I420 planes follow each other: Y of width*height bytes, then U and V of a quarter of
        // that each.
        const unsigned char *u = yuv.data() + c.width * c.height;
        const unsigned char *v = u + (c.width / 2) * (c.height / 2);
        const RK_U32 left = c.crop.enCropType == VENC_CROP_ONLY ? c.crop.stCropRect.s32X : 0;
        const RK_U32 top = c.crop.enCropType == VENC_CROP_ONLY ? c.crop.stCropRect.s32Y : 0;
        // The sample row is 24 rows above the bottom, on the colour bars below the moving box.
        const RK_U32 y = c.height - 24;
        for (RK_U32 x = 16; x < c.width; x += 32) {
            SCOPED_TRACE("x " + std::to_string(x));
            // On the whole mirrored picture, x 16 compares with sensor column 623. With the crop,
            // x 16 compares with column 112 and row 360 with row 424.
            const RK_U32 sensor_x = left + (c.mirror == MIRROR_HORIZONTAL ? c.width - 1 - x : x);
            RK_U8 want[3];
            mpi_test_sensor_pixel(0, kWidth, kHeight, sensor_x, top + y, want);
            // U and V are half resolution, so the pixel's chroma sits at row y/2, column x/2 of a
            // plane width/2 wide.
            const size_t chroma = (y / 2) * (c.width / 2) + x / 2;
            // A difference of up to 8 is allowed for coding loss.
            EXPECT_NEAR(yuv[y * c.width + x], want[0], 8);
            EXPECT_NEAR(u[chroma], want[1], 8);
            EXPECT_NEAR(v[chroma], want[2], 8);
        }
    }
}

// A Y4M file of `frames` pictures of noise at the test size, whose bits follow the QP.
std::string write_noise_y4m()
{
    // Writes two 640x480 4:2:0 frames of 460800 bytes, each after a FRAME line. The fixed seed
    // gives the same noise on every run.
    const std::string path = program_sandbox_root().dir() + "/noise.y4m";
    FILE *out = fopen(path.c_str(), "wb");
    fprintf(out, "YUV4MPEG2 W%u H%u F30:1 C420\n", kWidth, kHeight);
    unsigned seed = 12345;
    for (int frame = 0; frame < 2; ++frame) {
        fputs("FRAME\n", out);
        for (RK_U32 i = 0; i < kWidth * kHeight * 3 / 2; ++i) {
            seed = seed * 1103515245u + 12345u;
            // Each byte is bits 16 to 23 of the running seed.
            fputc(static_cast<int>((seed >> 16) & 0xff), out);
        }
    }
    fclose(out);
    return path;
}

TEST_F(Venc, RegionsOfInterestMoveTheQuantiserWhereTheyLie)
{
    // Noise from the sensor and constant quality: the picture's size follows its QPs.
    setenv("PANEL_SENSOR0_Y4M", write_noise_y4m().c_str(), 1);
    const RK_S32 up = test_vi_bring_up(kPipe, kViChn, test_vi_attr(kWidth, kHeight, 3));
    unsetenv("PANEL_SENSOR0_Y4M");
    ASSERT_EQ(up, RK_SUCCESS);
    VENC_CHN_ATTR_S attr = h264_attr(kWidth, kHeight);
    attr.stRcAttr = VENC_RC_ATTR_S{};
    attr.stRcAttr.enRcMode = VENC_RC_MODE_H264AVBR;
    attr.stRcAttr.stH264Avbr = VENC_H264_VBR_S{10, 0, 0, 0, 0, 50000, 50000, 0, 0};
    // A 4 MiB stream buffer, so an IDR of noise fits and is not dropped as oversize.
    attr.stVencAttr.u32BufSize = 4 << 20;
    const MPP_CHN_S src{RK_ID_VI, kPipe, kViChn}, dest{RK_ID_VENC, 0, kChn};
    // Each call makes a fresh channel, optionally with a region, encodes one picture and returns
    // that IDR's size. The channel is destroyed again while the camera stays up.
    auto idr_size = [&](const VENC_ROI_ATTR_S *roi) {
        EXPECT_EQ(RK_MPI_VENC_CreateChn(kChn, &attr), RK_SUCCESS);
        if (roi != nullptr) {
            EXPECT_EQ(RK_MPI_VENC_SetRoiAttr(kChn, roi), RK_SUCCESS);
        }
        EXPECT_EQ(RK_MPI_SYS_Bind(&src, &dest), RK_SUCCESS);
        start(1);
        Packet packet;
        EXPECT_TRUE(next_packet(&packet));
        EXPECT_EQ(packet.ref_type, BASE_IDRSLICE);
        EXPECT_EQ(RK_MPI_SYS_UnBind(&src, &dest), RK_SUCCESS);
        EXPECT_EQ(RK_MPI_VENC_DestroyChn(kChn), RK_SUCCESS);
        return packet.bytes.size();
    };
    const RECT_S whole{0, 0, kWidth, kHeight};
    // (Constant quality makes up for a whole picture moved to finer QPs, so the regions
    // here move it to coarser ones.)
    const VENC_ROI_ATTR_S coarser{0, RK_TRUE, RK_FALSE, 10, RK_FALSE, whole};
    const VENC_ROI_ATTR_S coarsest{0, RK_TRUE, RK_TRUE, 51, RK_FALSE, whole};
    const size_t plain = idr_size(nullptr);
    const size_t moved = idr_size(&coarser);
    // The coarser region must cut the IDR by more than a fifth: if plain is 100000 bytes, moved
    // must be below 80000.
    EXPECT_LT(moved, plain * 4 / 5);
    // The coarsest region must shrink it further still.
    EXPECT_LT(idr_size(&coarsest), moved);
}

TEST_F(Venc, IntraRefreshReplacesThePeriodicIdrPictures)
{
    VENC_CHN_ATTR_S attr = h264_attr(kWidth, kHeight); // GOP 10
    ASSERT_EQ(RK_MPI_VENC_CreateChn(kChn, &attr), RK_SUCCESS);
    // Intra refresh is set before the bind and StartRecvFrame, so it applies from the first
    // picture.
    const VENC_INTRA_REFRESH_S refresh{RK_TRUE, INTRA_REFRESH_ROW, 5, 0};
    ASSERT_EQ(RK_MPI_VENC_SetIntraRefresh(kChn, &refresh), RK_SUCCESS);
    ASSERT_EQ(test_vi_bring_up(kPipe, kViChn, test_vi_attr(kWidth, kHeight, 3)), RK_SUCCESS);
    const MPP_CHN_S src{RK_ID_VI, kPipe, kViChn}, dest{RK_ID_VENC, 0, kChn};
    ASSERT_EQ(RK_MPI_SYS_Bind(&src, &dest), RK_SUCCESS);
    start(-1);
    const std::string path = program_sandbox_root().dir() + "/refresh.h264";
    const std::vector<Packet> packets = take(25, path);
    ASSERT_EQ(packets.size(), 25u);
    EXPECT_EQ(packets[0].ref_type, BASE_IDRSLICE);
    // Without it, GOP 10 would put IDRs at 10 and 20. Here only packet 0 is an IDR.
    for (size_t i = 1; i < packets.size(); ++i)
        EXPECT_NE(packets[i].ref_type, BASE_IDRSLICE) << i;
    std::vector<unsigned char> picture;
    EXPECT_EQ(probe_decode_luma(path, kWidth, kHeight, &picture), 25);
}

TEST_F(Venc, FullRangeFlagOfTheVuiReachesTheStream)
{
    stream_from_camera(fixqp_attr(kWidth, kHeight));
    VENC_H264_VUI_S vui{};
    ASSERT_EQ(RK_MPI_VENC_GetH264Vui(kChn, &vui), RK_SUCCESS);
    EXPECT_EQ(vui.stVuiVideoSignal.video_full_range_flag, 0) << "the sensors' limited range";
    Packet packet;
    ASSERT_TRUE(next_packet(&packet));
    probe_write_file(program_sandbox_root().dir() + "/limited.h264", packet.bytes);
    const std::string limited =
        probe_stream_entry(program_sandbox_root().dir() + "/limited.h264", "color_range");
    // ffprobe says tv for limited range, or unknown when no range is given.
    EXPECT_TRUE(limited == "tv" || limited == "unknown") << limited;
    vui.stVuiVideoSignal.video_full_range_flag = 1;
    ASSERT_EQ(RK_MPI_VENC_SetH264Vui(kChn, &vui), RK_SUCCESS);
    // The new flag travels in the SPS, which comes only with an IDR picture, so packets are
    // skipped until one arrives.
    do
        ASSERT_TRUE(next_packet(&packet));
    while (packet.ref_type != BASE_IDRSLICE);
    probe_write_file(program_sandbox_root().dir() + "/full.h264", packet.bytes);
    EXPECT_EQ(probe_stream_entry(program_sandbox_root().dir() + "/full.h264", "color_range"), "pc");
}

TEST_F(Venc, H265AndJpegChannelsEncodeToo)
{
    struct Case {
        RK_CODEC_ID_E codec;
        VENC_RC_MODE_E mode;
        const char *name;
    };
    const Case cases[] = {
        {RK_VIDEO_ID_HEVC, VENC_RC_MODE_H265CBR, "hevc"},
        {RK_VIDEO_ID_MJPEG, VENC_RC_MODE_MJPEGFIXQP, "mjpeg"},
        {RK_VIDEO_ID_JPEG, VENC_RC_MODE_MJPEGFIXQP, "mjpeg"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.codec);
        VENC_CHN_ATTR_S attr = h264_attr(kWidth, kHeight);
        attr.stVencAttr.enType = c.codec;
        attr.stRcAttr = VENC_RC_ATTR_S{};
        attr.stRcAttr.enRcMode = c.mode;
        // A bit rate is set for every case, and the JPEG modes also get a Q factor of 50.
        attr.stRcAttr.stH265Cbr.u32BitRate = 1000;
        if (c.mode == VENC_RC_MODE_MJPEGFIXQP)
            attr.stRcAttr.stMjpegFixQp.u32Qfactor = 50;
        const std::string path = program_sandbox_root().dir() + "/other." + c.name;
        EXPECT_EQ(encode_once(
                      attr, [] {}, 3, path)
                      .size(),
                  3u);
        // ffprobe names both JPEG codecs mjpeg, so they share other.mjpeg and the second case
        // overwrites the first.
        EXPECT_EQ(probe_stream_entry(path, "codec_name"), c.name);
        EXPECT_EQ(probe_stream_entry(path, "width"), "640");
        std::vector<unsigned char> picture;
        // JPEG streams are read with -f mjpeg, and H.265 needs no format option.
        EXPECT_EQ(probe_decode_luma(path, kWidth, kHeight, &picture,
                                    c.codec == RK_VIDEO_ID_HEVC ? "" : "-f mjpeg"),
                  3);
    }
}

TEST_F(Venc, JpegQualityFollowsItsQFactorAndQuantisationTables)
{
    VENC_CHN_ATTR_S attr = h264_attr(kWidth, kHeight);
    attr.stVencAttr.enType = RK_VIDEO_ID_JPEG;
    attr.stRcAttr = VENC_RC_ATTR_S{};
    attr.stRcAttr.enRcMode = VENC_RC_MODE_MJPEGFIXQP;
    attr.stRcAttr.stMjpegFixQp.u32Qfactor = 10;
    stream_from_camera(attr);
    // Returns the size of the second packet after a setting, since the first may belong to a
    // picture taken in before the setting reached the codec.
    auto size_with = [&](const VENC_JPEG_PARAM_S &param) {
        EXPECT_EQ(RK_MPI_VENC_SetJpegParam(kChn, &param), RK_SUCCESS);
        Packet packet;
        // The setting reaches the codec before the next picture taken in.
        EXPECT_TRUE(next_packet(&packet));
        EXPECT_TRUE(next_packet(&packet));
        return packet.bytes.size();
    };
    VENC_JPEG_PARAM_S low{};
    low.u32Qfactor = 10;
    VENC_JPEG_PARAM_S high{};
    high.u32Qfactor = 77;
    VENC_JPEG_PARAM_S finest{};
    // Tables of all 1s quantise least, so they give the largest picture.
    memset(finest.u8YQt, 1, sizeof(finest.u8YQt));
    memset(finest.u8CbQt, 1, sizeof(finest.u8CbQt));
    memset(finest.u8CrQt, 1, sizeof(finest.u8CrQt));
    const size_t small = size_with(low), medium = size_with(high), large = size_with(finest);
    EXPECT_LT(small, medium);
    EXPECT_LT(medium, large);
}

TEST_F(Venc, SettingsWithoutAnX264MeaningAreKeptAndReadable)
{
    VENC_CHN_ATTR_S attr = h264_attr(kWidth, kHeight);
    ASSERT_EQ(RK_MPI_VENC_CreateChn(kChn, &attr), RK_SUCCESS);
    const VENC_SUPERFRAME_CFG_S super{SUPERFRM_REENCODE, 1000, 500, VENC_RC_PRIORITY_BITRATE_FIRST};
    const VENC_HIERARCHICAL_QP_S hier{RK_TRUE, {-3, -2, -1, 0}, {1, 2, 3, 4}};
    const VENC_FRAMELOST_S lost{RK_TRUE, 7, FRMLOST_PSKIP, 3};
    const VENC_CHN_REF_BUF_SHARE_S share{RK_TRUE};
    EXPECT_EQ(RK_MPI_VENC_SetSuperFrameStrategy(kChn, &super), RK_SUCCESS);
    EXPECT_EQ(RK_MPI_VENC_SetHierarchicalQp(kChn, &hier), RK_SUCCESS);
    EXPECT_EQ(RK_MPI_VENC_SetFrameLostStrategy(kChn, &lost), RK_SUCCESS);
    EXPECT_EQ(RK_MPI_VENC_SetChnRefBufShareAttr(kChn, &share), RK_SUCCESS);
    EXPECT_EQ(RK_MPI_VENC_EnableMotionDeblur(kChn, RK_TRUE), RK_SUCCESS);
    VencSettings kept;
    ASSERT_TRUE(mpi_test_venc_settings(kChn, &kept));
    // Compared byte for byte, so each stored record must equal what was passed.
    EXPECT_EQ(memcmp(&kept.super_frame, &super, sizeof(super)), 0);
    EXPECT_EQ(memcmp(&kept.hier_qp, &hier, sizeof(hier)), 0);
    EXPECT_EQ(memcmp(&kept.frame_lost, &lost, sizeof(lost)), 0);
    EXPECT_EQ(kept.ref_buf_share.bEnable, RK_TRUE);
    EXPECT_EQ(kept.motion_deblur, RK_TRUE);
    // The log lists every call in order, CreateChn included.
    const std::vector<std::string> calls = mpi_test_venc_calls(kChn);
    const std::vector<std::string> expected = {"RK_MPI_VENC_CreateChn",
                                               "RK_MPI_VENC_SetSuperFrameStrategy",
                                               "RK_MPI_VENC_SetHierarchicalQp",
                                               "RK_MPI_VENC_SetFrameLostStrategy",
                                               "RK_MPI_VENC_SetChnRefBufShareAttr",
                                               "RK_MPI_VENC_EnableMotionDeblur"};
    EXPECT_EQ(calls, expected);
}

TEST_F(Venc, DestroyWhilePicturesFlowAndAGetterWaitsNeitherHangsNorLeaks)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        stream_from_camera(h264_attr(kWidth, kHeight));
        Packet packet;
        ASSERT_TRUE(next_packet(&packet));
        // Polls with 50 ms waits and ends at the first failure, which StopRecvFrame and DestroyChn
        // must cause while it may be waiting.
        std::thread getter([] {
            VENC_PACK_S pack{};
            VENC_STREAM_S stream{};
            stream.pstPack = &pack;
            while (RK_MPI_VENC_GetStream(kChn, &stream, 50) == RK_SUCCESS)
                RK_MPI_VENC_ReleaseStream(kChn, &stream);
        });
        ASSERT_EQ(RK_MPI_VENC_StopRecvFrame(kChn), RK_SUCCESS);
        // Destroy returns while the getter may still be inside GetStream, and the join must then
        // return.
        ASSERT_EQ(RK_MPI_VENC_DestroyChn(kChn), RK_SUCCESS);
        getter.join();
        const MPP_CHN_S src{RK_ID_VI, kPipe, kViChn}, dest{RK_ID_VENC, 0, kChn};
        // The bind outlives the channel and is still removed without error.
        EXPECT_EQ(RK_MPI_SYS_UnBind(&src, &dest), RK_SUCCESS);
        EXPECT_EQ(RK_MPI_VI_DisableChn(kPipe, kViChn), RK_SUCCESS);
        EXPECT_EQ(RK_MPI_VI_DisableDev(kPipe), RK_SUCCESS);
    }
    // After three rounds, the block count is back where SetUp found it.
    EXPECT_EQ(mpi_test_block_count(), blocks_before_);
}

} // namespace
