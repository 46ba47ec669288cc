/*
 * Test support for the compositor: camera_view converts between sensor-pattern pixels and output
 * pixels for each RGA rotation code, /proc helpers count threads and memfd descriptors, and
 * CompositorRig brings up the display path. SetUp sets or clears PANEL_MODE, starts the media
 * framework, opens input channel 1 for sensor 1 and then sensor 0, starts the display output,
 * reads the screen size and initialises LVGL. TearDown stops the compositor first, then checks for
 * leaked RGA handles and memory blocks. Each wait polls until the shared test deadline.
 */
#include "compositor_rig.h"

#include "fault_inject.h"
#include "linkage.h"
#include "mpi_media_testing.h"
#include "mpi_testing.h"
#include "panel_values.h"
#include "rga_testing.h"
#include "screenout.h"
#include "test_wait.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <unistd.h>
#include <vector>

Bgra bgra_of(lv_color_t colour)
{
    return {colour.ch.blue, colour.ch.green, colour.ch.red, colour.ch.alpha};
}

namespace camera_view {

Bgra colour(int sensor, int x, int y)
{
    RK_U8 yuv[3];
    mpi_test_sensor_pixel(sensor, kWidth, kHeight, x, y, yuv);
    return yuv_to_bgra(yuv[0], yuv[1], yuv[2]);
}

bool flat_around(int sensor, int x, int y, int radius)
{
    if (x < radius || y < radius || x >= kWidth - radius || y >= kHeight - radius)
        return false;
    RECT_S box = mpi_test_sensor_box(kWidth, kHeight, 0); // only its x moves
    // Only rows are tested against the moving box, since only its x moves; a point whose rows y -
    // radius to y + radius meet the box's rows is refused.
    if (y + radius >= box.s32Y && y - radius < box.s32Y + static_cast<int>(box.u32Height))
        return false;
    Bgra centre = colour(sensor, x, y);
    // Nine samples: the centre, the corners and the edge midpoints. For x = 10 and radius = 5 the
    // columns are 5, 10 and 15; the border check above keeps them all inside the picture.
    for (int dy = -radius; dy <= radius; dy += radius)
        for (int dx = -radius; dx <= radius; dx += radius)
            if (bgra_distance(colour(sensor, x + dx, y + dy), centre) != 0)
                return false;
    return true;
}

static bool swaps_sides(int code)
{
    return code == 1 || code == 4;
}

void source_of(int code, int out_w, int out_h, int ox, int oy, int *sx, int *sy)
{
    int tw = swaps_sides(code) ? kHeight : kWidth, th = swaps_sides(code) ? kWidth : kHeight;
    // The centre of output pixel ox, in integers: with code 1, tw = 1080 and out_w = 720, ox = 0
    // gives 1080 / 1440 = 0 and ox = 719 gives 1439 * 1080 / 1440 = 1079.
    int tx = (2 * ox + 1) * tw / (2 * out_w), ty = (2 * oy + 1) * th / (2 * out_h);
    switch (code) {
    case 1: // clockwise: the source's left column becomes the top row
        *sx = ty, *sy = kHeight - 1 - tx;
        break;
    case 2:
        *sx = kWidth - 1 - tx, *sy = kHeight - 1 - ty;
        break;
    case 4:
        *sx = kWidth - 1 - ty, *sy = tx;
        break;
    default:
        *sx = tx, *sy = ty;
    }
}

void output_of(int code, int out_w, int out_h, int sx, int sy, int *ox, int *oy)
{
    int tx = sx, ty = sy;
    if (code == 1)
        tx = kHeight - 1 - sy, ty = sx;
    else if (code == 2)
        tx = kWidth - 1 - sx, ty = kHeight - 1 - sy;
    else if (code == 4)
        tx = sy, ty = kWidth - 1 - sx;
    // Scales down by truncation, without source_of's half-pixel centre: code 0, out_w = 960 and sx
    // = 1919 give 1919 * 960 / 1920 = 959.
    int tw = swaps_sides(code) ? kHeight : kWidth, th = swaps_sides(code) ? kWidth : kHeight;
    *ox = tx * out_w / tw;
    *oy = ty * out_h / th;
}

} // namespace camera_view

std::set<int> memfd_descriptors()
{
    std::set<int> fds;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        // The error_code overload skips, rather than throws on, a link that can't be read, such as
        // a descriptor closed during the listing.
        std::error_code error;
        std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && target.rfind("/memfd:", 0) == 0)
            fds.insert(std::stoi(entry.path().filename().string()));
    }
    return fds;
}

::testing::AssertionResult wait_until(const std::function<bool()> &done,
                                      const std::function<std::string()> &seen)
{
    return test_wait::until(done, seen, test_wait::kDeadline, std::chrono::milliseconds(2));
}

::testing::AssertionResult wait_thread_count(int count)
{
    return wait_until(
        [&] { return thread_count() == count; },
        [&] { return std::to_string(thread_count()) + " threads, not " + std::to_string(count); });
}

int thread_count()
{
    int count = 0;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++count;
    }
    return count;
}

// panel_mode is stored, not copied, so its string must stay alive until SetUp passes it to setenv.
CompositorRig::CompositorRig(int cameras, const char *panel_mode)
    : cameras_(cameras), panel_mode_(panel_mode)
{}

void CompositorRig::SetUp()
{
    if (panel_mode_ != nullptr)
        setenv("PANEL_MODE", panel_mode_, 1);
    else
        unsetenv("PANEL_MODE");
    g_sensor_rotation = 1;
    ASSERT_NO_FATAL_FAILURE(MediaFrameworkTest::SetUp());
    const int sensors[] = {1, 0};
    for (int i = 0; i < cameras_; ++i)
        ASSERT_EQ(rockit_pipe_get_video(sensors[i]), 0);
    ASSERT_EQ(rockit_pipe_start_vo(), 0);
    rockit_get_vo_resolve(1, &screen_w, &screen_h);
    lv_init();
}

void CompositorRig::TearDown()
{
    stop();
    lv_destroy_all_video_win();
    lv_deinit();
    fault_clear_all();
    // Checked before rga_test_release_all frees whatever remains; leftover_handles lets a test
    // keep handles on purpose.
    EXPECT_EQ(rga_test_handle_count(), leftover_handles);
    rga_test_release_all();
    rockit_pipe_stop_video(1);
    rockit_pipe_stop_video(0);
    MediaFrameworkTest::TearDown();
    EXPECT_EQ(mpi_test_block_count(), 0u);
    unsetenv("PANEL_MODE");
}

void CompositorRig::start(int rotation)
{
    ASSERT_EQ(compositor_init(rotation), 0);
    // Set only after init succeeded: a failing ASSERT returns first, so stop() won't deinit a
    // compositor that never started.
    started_ = true;
}

void CompositorRig::stop()
{
    if (!started_)
        return;
    compositor_deinit();
    started_ = false;
}

void CompositorRig::set_windows(std::initializer_list<video_win_t> wins)
{
    ASSERT_EQ(lv_creat_video_win(static_cast<int>(wins.size())), 0);
    int index = 0;
    for (const video_win_t &win : wins)
        ASSERT_EQ(lv_set_video_win(index++, &win), 0);
}

video_win_t CompositorRig::full_screen_window(int sensor) const
{
    // The fields are x, y, width, height, enable, vi_pipe and vi_chn: the whole screen, enabled,
    // on `sensor`'s channel 1, the channel SetUp opened.
    return video_win_t{0, 0, screen_w, screen_h, 1, sensor, 1};
}

void CompositorRig::flush_ui(lv_area_t area, lv_color_t colour)
{
    lv_disp_t *disp = lv_disp_get_default();
    ASSERT_NE(disp, nullptr);
    std::vector<lv_color_t> pixels(
        static_cast<size_t>(area.x2 - area.x1 + 1) * (area.y2 - area.y1 + 1), colour);
    disp->driver->flush_cb(disp->driver, &area, pixels.data());
}

uint64_t CompositorRig::frames_shown() const
{
    return mpi_test_vo_frames_shown();
}

::testing::AssertionResult CompositorRig::wait_frames_shown(uint64_t count) const
{
    const uint64_t at_start = frames_shown();
    return wait_until([&] { return frames_shown() >= count; },
                      [&] {
                          return std::to_string(frames_shown()) + " frames shown (" +
                                 std::to_string(at_start) + " when the wait began), not " +
                                 std::to_string(count);
                      });
}

::testing::AssertionResult CompositorRig::wait_more_frames(uint64_t more) const
{
    return wait_frames_shown(frames_shown() + more);
}

::testing::AssertionResult CompositorRig::wait_until_still(int quiet_ms) const
{
    using Clock = std::chrono::steady_clock;
    // Each change of the count restarts the quiet period: with quiet_ms = 200 and a frame at 150
    // ms, success comes no earlier than 350 ms.
    uint64_t last = frames_shown();
    auto since = Clock::now();
    return test_wait::until(
        [&] {
            uint64_t now = frames_shown();
            if (now != last) {
                last = now;
                since = Clock::now();
            }
            return Clock::now() - since >= std::chrono::milliseconds(quiet_ms);
        },
        [&] { return "frames kept coming: " + std::to_string(frames_shown()) + " shown"; },
        test_wait::kDeadline, std::chrono::milliseconds(10));
}

::testing::AssertionResult CompositorRig::wait_camera_idle(int sensor) const
{
    return wait_until([&] { return mpi_test_vi_frames_out(sensor, 1) == 0; },
                      [&] {
                          return std::to_string(mpi_test_vi_frames_out(sensor, 1)) +
                                 " frames still queued or held";
                      });
}

::testing::AssertionResult CompositorRig::wait_camera_frame(int sensor) const
{
    return wait_until([&] { return mpi_test_vi_frames_out(sensor, 1) > 0; },
                      [] { return std::string("no frame captured"); });
}

Bgra CompositorRig::output_at(int x, int y) const
{
    VIDEO_FRAME_INFO_S frame;
    rockit_get_vo_frame(&frame, 1);
    const auto *pixels = static_cast<const Bgra *>(RK_MPI_MB_Handle2VirAddr(frame.stVFrame.pMbBlk));
    // Rows are u32VirWidth pixels apart, which need not equal the screen width: with a width of
    // 800, pixel (2, 3) is element 3 * 800 + 2 = 2402.
    return pixels[static_cast<size_t>(y) * frame.stVFrame.u32VirWidth + x];
}
