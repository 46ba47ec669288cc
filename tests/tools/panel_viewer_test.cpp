// The panel viewer's parts without a window: the display-file reader, the touch
// records it writes (read back by the panel's own touch reader) and the GPIO levels.

#include "display_file.h"
#include "gpio_levels.h"
#include "touch_writer.h"

#include "tp.h"
#include "tp_sandbox.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string make_temp_dir()
{
    char dir[] = "/tmp/panel_viewer_test.XXXXXX";
    EXPECT_NE(mkdtemp(dir), nullptr);
    return dir;
}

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

class DisplayFileTest : public ::testing::Test {
  protected:
    void TearDown() override
    {
        unlink(path_.c_str());
        rmdir(dir_.c_str());
    }
    std::string dir_ = make_temp_dir();
    std::string path_ = dir_ + "/panel.fb";
};

TEST_F(DisplayFileTest, ReadsTheHeaderAndPixelsOfAPaddedFrame)
{
    write_file(path_, display_image(5, 3, 32, 42));
    DisplayFile file(path_);
    DisplayFrame f;
    ASSERT_TRUE(file.refresh(&f));
    EXPECT_EQ(f.width, 5u);
    EXPECT_EQ(f.height, 3u);
    EXPECT_EQ(f.stride, 32u);
    EXPECT_EQ(f.counter, 42u);
    const uint8_t *p = f.pixels + 2 * 32 + 4 * 4; // (4, 2)
    EXPECT_EQ(p[0], 4);
    EXPECT_EQ(p[1], 2);
    EXPECT_EQ(p[2], 7);
}

TEST_F(DisplayFileTest, WaitsForTheFileAndFollowsItWhenReplaced)
{
    DisplayFile file(path_);
    DisplayFrame f;
    EXPECT_FALSE(file.refresh(&f));
    write_file(path_, display_image(4, 4, 16, 1));
    ASSERT_TRUE(file.refresh(&f));
    EXPECT_EQ(f.width, 4u);
    write_file(path_, display_image(8, 2, 32, 9));
    ASSERT_TRUE(file.refresh(&f));
    EXPECT_EQ(f.width, 8u);
    EXPECT_EQ(f.height, 2u);
    EXPECT_EQ(f.counter, 9u);
    unlink(path_.c_str());
    EXPECT_FALSE(file.refresh(&f));
}

TEST_F(DisplayFileTest, RefusesFilesThatAreNotWholeFrames)
{
    struct Case {
        const char *what;
        size_t offset; // where to spoil the image; SIZE_MAX: cut its last byte off
        uint32_t value;
    };
    const Case cases[] = {
        {"wrong magic", 0, 0x4e4e4e4e}, {"zero width", 8, 0},       {"zero height", 12, 0},
        {"stride below width", 16, 12}, {"other format", 20, 0x10}, {"huge height", 12, 1u << 30},
        {"short file", SIZE_MAX, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = display_image(4, 4, 16, 1);
        if (c.offset == SIZE_MAX)
            bytes.pop_back();
        else
            put(&bytes, c.offset, c.value);
        write_file(path_, bytes);
        DisplayFile file(path_);
        DisplayFrame f;
        EXPECT_FALSE(file.refresh(&f));
    }
}

// The touch reader on an unregistered pointer driver: no display, so no clamping.
struct PointerPoll {
    lv_coord_t x, y;
    lv_indev_state_t state;
};

PointerPoll poll_reader()
{
    lv_indev_drv_t drv;
    lv_indev_drv_init(&drv);
    drv.type = LV_INDEV_TYPE_POINTER;
    lv_indev_data_t data{};
    testing::internal::CaptureStdout(); // the reader's key lines
    tp_read(&drv, &data);
    testing::internal::GetCapturedStdout();
    return PointerPoll{data.point.x, data.point.y, data.state};
}

class ViewerTouch : public ::testing::Test {
  protected:
    void SetUp() override { tp_init(0); }
    TouchSandbox sandbox_;
    // Patient enough that a slow machine never lets a release overtake its press.
    TouchWriter writer_{sandbox_.root() + "/dev/input/event0", std::chrono::hours(1)};
};

TEST_F(ViewerTouch, PressDragAndReleaseReachTheTouchReader)
{
    writer_.press(100, 700);
    PointerPoll p = poll_reader();
    EXPECT_EQ(p.state, LV_INDEV_STATE_PRESSED);
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, 700);

    writer_.move(120, 650);
    p = poll_reader();
    EXPECT_EQ(p.state, LV_INDEV_STATE_PRESSED);
    EXPECT_EQ(p.x, 120);
    EXPECT_EQ(p.y, 650);

    writer_.release();
    p = poll_reader();
    EXPECT_EQ(p.state, LV_INDEV_STATE_RELEASED);
    EXPECT_EQ(p.x, 120);
}

TEST_F(ViewerTouch, QuickClickStillShowsThePressToTheReader)
{
    writer_.press(10, 20);
    writer_.release(); // the press is still queued: the release must wait
    writer_.pump();
    EXPECT_EQ(poll_reader().state, LV_INDEV_STATE_PRESSED);
    EXPECT_EQ(poll_reader().state, LV_INDEV_STATE_PRESSED); // nothing written yet
    writer_.pump();
    EXPECT_EQ(poll_reader().state, LV_INDEV_STATE_RELEASED);
}

TEST_F(ViewerTouch, NewPressSendsTheWaitingReleaseFirst)
{
    writer_.press(10, 20);
    writer_.release();
    writer_.press(30, 40);
    // All queued before one poll: the reader shows them in turn, one change a poll, so
    // the release between the presses shows that it was sent first.
    PointerPoll p = poll_reader();
    EXPECT_EQ(p.state, LV_INDEV_STATE_PRESSED);
    EXPECT_EQ(p.x, 10);
    p = poll_reader();
    EXPECT_EQ(p.state, LV_INDEV_STATE_RELEASED);
    EXPECT_EQ(p.x, 10);
    p = poll_reader();
    EXPECT_EQ(p.state, LV_INDEV_STATE_PRESSED);
    EXPECT_EQ(p.x, 30);
    writer_.release();
    writer_.pump();
    EXPECT_EQ(poll_reader().state, LV_INDEV_STATE_RELEASED);
}

TEST(GpioLevels, ReadsTheFirstCharacterOfEachValueFile)
{
    std::string root = make_temp_dir();
    struct Case {
        int line;
        const char *content; // null: no file
        int level;
    };
    const Case cases[] = {{117, "1\n", 1}, {121, "0\n", 0}, {145, nullptr, -1},
                          {118, "", -1},   {119, "x", -1},  {120, "1", 1}};
    std::vector<std::string> made;
    for (const Case &c : cases) {
        if (c.content == nullptr)
            continue;
        std::string dir = root + "/sys/class/gpio/gpio" + std::to_string(c.line);
        ASSERT_EQ(system(("mkdir -p " + dir).c_str()), 0);
        FILE *f = fopen((dir + "/value").c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs(c.content, f);
        fclose(f);
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(gpio_level_read(root, c.line), c.level);
    }
    EXPECT_EQ(gpio_levels_read(root), (std::array<int, 3>{1, 0, -1}));
    EXPECT_EQ(system(("rm -rf " + root).c_str()), 0);
}

} // namespace
