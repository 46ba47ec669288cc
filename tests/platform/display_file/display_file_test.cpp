// The display file between its writer and its reader: the header and pixels of a
// frame, a file that appears, is replaced or is no display file at all, and copies
// that never mix two frames while the writer shows new ones.

#include "display_file_reader.h"
#include "display_file_writer.h"
#include "sandbox_root.h"
#include "test_wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

void write_file(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::string tmp = path + ".tmp";
    FILE *f = fopen(tmp.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    fclose(f);
    ASSERT_EQ(rename(tmp.c_str(), path.c_str()), 0); // a new file, as a restarted program makes
}

template <typename T> void put(std::vector<uint8_t> *bytes, size_t at, T v)
{
    memcpy(bytes->data() + at, &v, sizeof(v));
}

// A display file of w x h with rows padded to `stride`; pixel (x, y) is B=x, G=y, R=7, A=255.
std::vector<uint8_t> display_image(uint32_t w, uint32_t h, uint32_t stride, uint64_t counter)
{
    std::vector<uint8_t> bytes(64 + size_t(stride) * h);
    memcpy(bytes.data(), "PANELFB1", 8);
    put(&bytes, 8, w);
    put(&bytes, 12, h);
    put(&bytes, 16, stride);
    put(&bytes, 20, uint32_t{0x10012});
    put(&bytes, 24, counter);
    for (uint32_t y = 0; y < h; y++) {
        for (uint32_t x = 0; x < w; x++) {
            uint8_t *p = bytes.data() + 64 + y * stride + x * 4;
            p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 7, p[3] = 255;
        }
    }
    return bytes;
}

// The pixels of a picture whose every pixel is `value`.
std::vector<uint32_t> flat(uint32_t w, uint32_t h, uint32_t value)
{
    return std::vector<uint32_t>(size_t(w) * h, value);
}

class DisplayFileTest : public ::testing::Test {
  protected:
    SandboxRoot root_;
    std::string path_ = root_.dir() + "/panel.fb";
};

TEST_F(DisplayFileTest, ReadsTheHeaderAndPixelsOfAPaddedFrame)
{
    write_file(path_, display_image(5, 3, 32, 42));
    DisplayFileReader reader(path_);
    DisplayFileFrame f;
    ASSERT_EQ(reader.look(&f), DisplayFileRead::Ok);
    EXPECT_EQ(f.width, 5u);
    EXPECT_EQ(f.height, 3u);
    EXPECT_EQ(f.stride, 32u);
    EXPECT_EQ(f.counter, 42u);
    DisplayFilePicture picture;
    ASSERT_EQ(reader.copy(&picture), DisplayFileRead::Ok);
    EXPECT_EQ(picture.width, 5u);
    EXPECT_EQ(picture.height, 3u);
    EXPECT_EQ(picture.counter, 42u);
    ASSERT_EQ(picture.pixels.size(), 15u); // the rows without their padding
    const auto *p = reinterpret_cast<const uint8_t *>(&picture.pixels[2 * 5 + 4]); // (4, 2)
    EXPECT_EQ(p[0], 4);
    EXPECT_EQ(p[1], 2);
    EXPECT_EQ(p[2], 7);
    EXPECT_EQ(p[3], 255);
}

TEST_F(DisplayFileTest, WaitsForTheFileAndFollowsItWhenReplaced)
{
    DisplayFileReader reader(path_);
    DisplayFileFrame f;
    EXPECT_EQ(reader.look(&f), DisplayFileRead::NoFile);
    write_file(path_, display_image(4, 4, 16, 1));
    ASSERT_EQ(reader.look(&f), DisplayFileRead::Ok);
    EXPECT_EQ(f.width, 4u);
    write_file(path_, display_image(8, 2, 32, 9));
    ASSERT_EQ(reader.look(&f), DisplayFileRead::Ok);
    EXPECT_EQ(f.width, 8u);
    EXPECT_EQ(f.height, 2u);
    EXPECT_EQ(f.counter, 9u);
    unlink(path_.c_str());
    EXPECT_EQ(reader.look(&f), DisplayFileRead::NoFile);
    DisplayFilePicture picture;
    EXPECT_EQ(reader.copy(&picture), DisplayFileRead::NoFile);
}

TEST_F(DisplayFileTest, RefusesFilesThatAreNotWholeFrames)
{
    struct Case {
        const char *what;
        size_t offset; // where to spoil the image; SIZE_MAX: cut its last byte off
        uint32_t value;
        DisplayFileRead read;
    };
    const Case cases[] = {
        {"wrong magic", 0, 0x4e4e4e4e, DisplayFileRead::NotDisplayFile},
        {"zero width", 8, 0, DisplayFileRead::BadPicture},
        {"zero height", 12, 0, DisplayFileRead::BadPicture},
        {"stride below width", 16, 12, DisplayFileRead::BadPicture},
        {"stride not whole pixels", 16, 18, DisplayFileRead::BadPicture},
        {"other format", 20, 0x10, DisplayFileRead::BadPicture},
        {"huge height", 12, 1u << 30, DisplayFileRead::BadPicture},
        {"short file", SIZE_MAX, 0, DisplayFileRead::BadPicture},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = display_image(4, 4, 20, 1);
        if (c.offset == SIZE_MAX)
            bytes.pop_back();
        else
            put(&bytes, c.offset, c.value);
        write_file(path_, bytes);
        DisplayFileReader reader(path_);
        DisplayFileFrame f;
        EXPECT_EQ(reader.look(&f), c.read);
        DisplayFilePicture picture;
        EXPECT_EQ(reader.copy(&picture), c.read);
    }
    write_file(path_, std::vector<uint8_t>(40, 0));
    DisplayFileReader reader(path_);
    DisplayFileFrame f;
    EXPECT_EQ(reader.look(&f), DisplayFileRead::NotDisplayFile) << "shorter than the header";
}

TEST_F(DisplayFileTest, CopiesWhatTheWriterShowed)
{
    auto writer = DisplayFileWriter::open(path_.c_str(), 6, 4);
    ASSERT_NE(writer, nullptr);
    DisplayFileReader reader(path_);
    DisplayFilePicture picture;
    ASSERT_EQ(reader.copy(&picture), DisplayFileRead::Ok);
    EXPECT_EQ(picture.counter, 0u) << "laid out, nothing shown yet";
    EXPECT_EQ(picture.pixels, flat(6, 4, 0));

    // A 2 x 2 square at (3, 1), from rows of 3 pixels.
    const uint32_t square[] = {0xFF0000FF, 0xFF00FF00, 0, 0xFFFF0000, 0xFFFFFFFF, 0};
    writer->put(reinterpret_cast<const uint8_t *>(square), 12, 3, 1, 2, 2);
    writer->set_counter(1);
    ASSERT_EQ(reader.copy(&picture), DisplayFileRead::Ok);
    EXPECT_EQ(picture.counter, 1u);
    std::vector<uint32_t> want = flat(6, 4, 0);
    want[1 * 6 + 3] = 0xFF0000FF;
    want[1 * 6 + 4] = 0xFF00FF00;
    want[2 * 6 + 3] = 0xFFFF0000;
    want[2 * 6 + 4] = 0xFFFFFFFF;
    EXPECT_EQ(picture.pixels, want);
}

// A writer that stopped in the middle of a frame (its program ended there) leaves
// that frame being written for good: the copy gives up waiting and says so.
TEST_F(DisplayFileTest, AFrameLeftHalfWrittenIsCopiedAsTorn)
{
    auto writer = DisplayFileWriter::open(path_.c_str(), 4, 2);
    ASSERT_NE(writer, nullptr);
    const std::vector<uint32_t> top = flat(4, 1, 0xFF123456);
    writer->put(reinterpret_cast<const uint8_t *>(top.data()), 16, 0, 0, 4, 1);
    DisplayFileReader reader(path_);
    DisplayFilePicture picture;
    ASSERT_EQ(reader.copy(&picture), DisplayFileRead::Torn);
    std::vector<uint32_t> want = flat(4, 2, 0);
    std::fill(want.begin(), want.begin() + 4, 0xFF123456);
    EXPECT_EQ(picture.pixels, want) << "what the file holds";
    EXPECT_EQ(picture.counter, 0u);
}

// The writer shows frame n with every pixel n, writing its two halves a while apart,
// as fast as a panel refreshes and faster. A copy that mixed two frames would hold
// two values; one of frame n holds n only.
TEST_F(DisplayFileTest, CopiesNeverMixTwoFramesWhileTheWriterShowsNewOnes)
{
    constexpr uint32_t kW = 128, kH = 128;
    constexpr size_t kFrames = 100; // different frames copied whole
    auto writer = DisplayFileWriter::open(path_.c_str(), kW, kH);
    ASSERT_NE(writer, nullptr);
    std::atomic<bool> stop{false};
    std::thread shows([&] {
        for (uint32_t n = 1; !stop.load(); ++n) {
            const std::vector<uint32_t> half = flat(kW, kH / 2, n);
            const auto *bytes = reinterpret_cast<const uint8_t *>(half.data());
            writer->put(bytes, kW * 4, 0, 0, kW, kH / 2);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            writer->put(bytes, kW * 4, 0, kH / 2, kW, kH / 2);
            writer->set_counter(n);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });

    DisplayFileReader reader(path_);
    std::set<uint64_t> frames_seen;
    int whole = 0, mixed = 0;
    const auto give_up = std::chrono::steady_clock::now() + test_wait::kDeadline;
    while (frames_seen.size() < kFrames && mixed == 0 &&
           std::chrono::steady_clock::now() < give_up) {
        DisplayFilePicture picture;
        DisplayFileRead read = reader.copy(&picture);
        if (read != DisplayFileRead::Ok)
            continue; // Torn: on a machine so loaded that the writer never paused long enough
        ++whole;
        frames_seen.insert(picture.counter);
        const auto other = std::find_if(picture.pixels.begin(), picture.pixels.end(),
                                        [&](uint32_t p) { return p != picture.counter; });
        if (other != picture.pixels.end()) {
            ++mixed;
            ADD_FAILURE() << "copy of frame " << picture.counter << " holds " << *other
                          << " at pixel " << (other - picture.pixels.begin());
        }
    }
    stop = true;
    shows.join();
    EXPECT_TRUE(frames_seen.size() == kFrames || mixed > 0)
        << whole << " whole copies of " << frames_seen.size() << " frames";
}

} // namespace
