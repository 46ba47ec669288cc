// The streaming pipe end to end, as a user meets it: rockit_pipe_rtsp_start(0) serves
// rtsp://127.0.0.1:554/live/0 (in the test's private network namespace) and Debian's
// ffprobe and ffmpeg read it.

#include "linkage_stream.h"
#include "media_framework.h"
#include "mpi_media_testing.h"
#include "mpi_venc_testing.h"
#include "pipe_run.h"
#include "test_wait.h"
#include "venc_probe.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <string>

namespace {

constexpr const char *kUrl = "rtsp://127.0.0.1:554/live/0";
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

bool port_open()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(554);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool open = connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0;
    close(fd);
    return open;
}

// Packets the encoder has made on the pipe's channel; 0 while it has none.
RK_U32 encoded_packets()
{
    VencCounters counters;
    return mpi_test_venc_counters(0, &counters) ? counters.encoded : 0;
}

// PSNR of a decoded luma plane against the sensor's still picture, leaving out the
// band of rows the moving box crosses.
double luma_psnr_against_sensor(const std::vector<unsigned char> &luma)
{
    RK_S32 band_top = kHeight, band_bottom = 0;
    for (RK_U32 seq = 0; seq < 1200; ++seq) {
        const RECT_S box = mpi_test_sensor_box(kWidth, kHeight, seq);
        band_top = std::min(band_top, box.s32Y);
        band_bottom = std::max(band_bottom, box.s32Y + static_cast<RK_S32>(box.u32Height));
    }
    double squared = 0;
    size_t count = 0;
    for (int y = 0; y < kHeight; ++y) {
        if (y >= band_top && y < band_bottom)
            continue;
        for (int x = 0; x < kWidth; ++x) {
            RK_U8 yuv[3];
            mpi_test_sensor_pixel(0, kWidth, kHeight, x, y, yuv);
            const double d =
                static_cast<double>(luma[static_cast<size_t>(y) * kWidth + x]) - yuv[0];
            squared += d * d;
            ++count;
        }
    }
    const double mse = squared / static_cast<double>(count);
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

class LiveStream : public MediaFrameworkTest {
  protected:
    void SetUp() override
    {
        ASSERT_FALSE(port_open()) << "port 554 is taken: not a private network namespace";
        ASSERT_NO_FATAL_FAILURE(MediaFrameworkTest::SetUp());
        // Until the encoder has made its first packets, so that the session has a
        // picture to describe to a client, and port 554 is served.
        ASSERT_TRUE(
            pipe_.start_until([] { return encoded_packets() >= 3 && port_open(); }, {},
                              [] {
                                  return "encoded packets: " + std::to_string(encoded_packets()) +
                                         ", port 554 served: " + (port_open() ? "yes" : "no");
                              }));
    }
    void TearDown() override
    {
        if (pipe_.running())
            stop();
        MediaFrameworkTest::TearDown();
    }
    // Stops the stream; its start's result, or PipeRun::kNoResult when it did not
    // return in time.
    int stop()
    {
        rockit_pipe_rtsp_stop();
        return pipe_.result();
    }

    PipeRun pipe_;
};

TEST_F(LiveStream, FfprobeSeesHighProfile1080pH264OverUdpAndOverTcp)
{
    for (const char *transport : {"udp", "tcp"}) {
        SCOPED_TRACE(transport);
        const std::string options = std::string("-rtsp_transport ") + transport;
        EXPECT_EQ(probe_stream_entry(kUrl, "codec_name,profile,width,height", options),
                  "h264\nHigh\n1920\n1080");
    }
}

TEST_F(LiveStream, FfmpegDecodesAHundredPicturesThatShowTheSensorsPicture)
{
    std::vector<unsigned char> picture;
    ASSERT_EQ(probe_decode_luma(kUrl, kWidth, kHeight, &picture, "-rtsp_transport tcp", 100), 100);
    const double psnr = luma_psnr_against_sensor(picture);
    EXPECT_GE(psnr, 30.0);
}

TEST_F(LiveStream, StopEndsTheStartWithZeroAfterAFullTeardownAndClosesThePort)
{
    EXPECT_EQ(stop(), 0);
    EXPECT_FALSE(port_open());
    EXPECT_EQ(RK_MPI_VENC_DestroyChn(0), RK_ERR_VENC_UNEXIST);
}

} // namespace
