#include "compositor_rig.h"

#include "mpi_media_testing.h"
#include "mpi_testing.h"
#include "panel_values.h"
#include "rga_testing.h"
#include "test_wait.h"

#include <chrono>
#include <future>
#include <thread>

namespace {

using namespace std::chrono_literals;

const lv_color_t kButton = lv_color_make(20, 200, 40);
const lv_color_t kShade = {{0x30, 0x10, 0xC0, 0x80}}; // B, G, R, half alpha
const lv_area_t kButtonArea = {100, 500, 199, 599};
const lv_area_t kShadeArea = {400, 800, 499, 899};

bool inside(const lv_area_t &area, int x, int y)
{
    return x >= area.x1 && x <= area.x2 && y >= area.y1 && y <= area.y2;
}

class CompositorPass : public CompositorRig {
  protected:
    // Output pixels on a grid that should show `sensor`'s picture turned by `code`
    // and lie outside the UI's areas: how many differ from it by more than 3 levels,
    // out of how many checked.
    int camera_mismatches(int sensor, int code, int *checked) const
    {
        int wrong = 0;
        *checked = 0;
        for (int y = 3; y < screen_h; y += 29)
            for (int x = 5; x < screen_w; x += 31) {
                int sx = 0, sy = 0;
                camera_view::source_of(code, screen_w, screen_h, x, y, &sx, &sy);
                if (inside(kButtonArea, x, y) || inside(kShadeArea, x, y) ||
                    !camera_view::flat_around(sensor, sx, sy, 6))
                    continue;
                ++*checked;
                wrong += bgra_distance(output_at(x, y), camera_view::colour(sensor, sx, sy)) > 3;
            }
        return wrong;
    }

    void expect_camera(int sensor, int code) const
    {
        int checked = 0;
        EXPECT_EQ(camera_mismatches(sensor, code, &checked), 0);
        EXPECT_GT(checked, 200);
    }

    // The sensor's top-left marker (white centre) and the other three corners, each
    // where the turn puts it.
    void expect_corners(int sensor, int code) const
    {
        int side = static_cast<int>(
            mpi_test_sensor_marker_side(camera_view::kWidth, camera_view::kHeight));
        const int corners[][2] = {
            {side / 2, side / 2},
            {camera_view::kWidth - 1 - side / 2, side / 2},
            {side / 2, camera_view::kHeight - 1 - side / 2},
            {camera_view::kWidth - 1 - side / 2, camera_view::kHeight - 1 - side / 2}};
        for (const auto &corner : corners) {
            int ox = 0, oy = 0;
            camera_view::output_of(code, screen_w, screen_h, corner[0], corner[1], &ox, &oy);
            SCOPED_TRACE(::testing::Message() << "camera " << corner[0] << "," << corner[1]
                                              << " at output " << ox << "," << oy);
            EXPECT_LE(
                bgra_distance(output_at(ox, oy), camera_view::colour(sensor, corner[0], corner[1])),
                3);
        }
        Bgra white = camera_view::colour(sensor, side / 2, side / 2);
        EXPECT_GT(white.r, 230);
    }

    void expect_ui_over(Bgra under_shade) const
    {
        EXPECT_EQ(bgra_distance(output_at(150, 550), bgra_of(kButton)), 0);
        EXPECT_LE(bgra_distance(output_at(450, 850), over_reference(bgra_of(kShade), under_shade)),
                  3);
    }

    void flush_test_ui()
    {
        flush_ui(kButtonArea, kButton);
        flush_ui(kShadeArea, kShade);
    }
};

class FullScreenPass : public CompositorPass, public ::testing::WithParamInterface<int> {};

TEST_P(FullScreenPass, CameraLiesTurnedBySensorRotationBeneathTheUi)
{
    g_sensor_rotation = GetParam();
    start();
    set_windows({full_screen_window(1)});
    flush_test_ui();
    ASSERT_TRUE(wait_more_frames(4));
    stop();
    expect_corners(1, GetParam());
    expect_camera(1, GetParam());
    int sx = 0, sy = 0;
    camera_view::source_of(GetParam(), screen_w, screen_h, 450, 850, &sx, &sy);
    if (camera_view::flat_around(1, sx, sy, 6))
        expect_ui_over(camera_view::colour(1, sx, sy));
    else
        EXPECT_EQ(bgra_distance(output_at(150, 550), bgra_of(kButton)), 0);
}

INSTANTIATE_TEST_SUITE_P(Codes, FullScreenPass, ::testing::Values(1, 2, 4));

TEST_F(CompositorPass, SmallerWindowShowsThePictureUnturnedOverTheWholeScreen)
{
    start();
    set_windows({video_win_t{0, 0, screen_w / 2, screen_h / 2, 1, 1, 1}});
    flush_test_ui();
    ASSERT_TRUE(wait_more_frames(4));
    stop();
    expect_corners(1, 0);
    expect_camera(1, 0);
    EXPECT_EQ(bgra_distance(output_at(150, 550), bgra_of(kButton)), 0);
}

class WindowOrder : public CompositorPass,
                    public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(WindowOrder, SecondWindowLiesOverTheFirstBeneathTheUi)
{
    auto [first, second] = GetParam();
    start();
    set_windows(
        {video_win_t{0, 0, 100, 100, 1, first, 1}, video_win_t{0, 0, 100, 100, 1, second, 1}});
    flush_test_ui();
    ASSERT_TRUE(wait_more_frames(4));
    stop();
    expect_camera(second, 0);
    EXPECT_EQ(bgra_distance(output_at(150, 550), bgra_of(kButton)), 0);
}

INSTANTIATE_TEST_SUITE_P(Sensors, WindowOrder,
                         ::testing::Values(std::make_pair(0, 1), std::make_pair(1, 0)));

TEST_F(CompositorPass, DisabledWindowIsSkippedInTheWindowPass)
{
    start();
    set_windows({video_win_t{0, 0, 100, 100, 1, 1, 1}, video_win_t{0, 0, 100, 100, 0, 0, 1}});
    ASSERT_TRUE(wait_more_frames(4));
    stop();
    expect_camera(1, 0);
}

TEST_F(CompositorPass, WithoutWindowsTheUiAloneIsSentAtItsPace)
{
    start();
    flush_test_ui();
    ASSERT_TRUE(wait_more_frames(2));
    auto begin = std::chrono::steady_clock::now();
    uint64_t first = frames_shown();
    std::this_thread::sleep_for(300ms);
    uint64_t sent = frames_shown() - first;
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - begin);
    stop();
    // A pass sleeps 17 ms after each send, so no more frames than that allows.
    EXPECT_LE(sent, static_cast<uint64_t>(elapsed.count() / 17 + 2));
    // The output buffer started all zero: transparent UI leaves it so, opaque UI
    // replaces it, and half-transparent UI laid over itself pass after pass keeps
    // its colour while its alpha grows.
    EXPECT_EQ(bgra_distance(output_at(10, 10), Bgra{0, 0, 0, 0}), 0);
    EXPECT_EQ(bgra_distance(output_at(150, 550), bgra_of(kButton)), 0);
    Bgra shade = output_at(450, 850);
    EXPECT_LE(bgra_distance(Bgra{shade.b, shade.g, shade.r, 0},
                            Bgra{kShade.ch.blue, kShade.ch.green, kShade.ch.red, 0}),
              1);
    EXPECT_GT(shade.a, kShade.ch.alpha);
}

TEST_F(CompositorPass, DestroyedTableLeavesTheUiOverTheLastCameraPicture)
{
    start();
    set_windows({full_screen_window(1)});
    ASSERT_TRUE(wait_more_frames(3));
    lv_destroy_all_video_win();
    flush_test_ui();
    ASSERT_TRUE(wait_more_frames(3));
    stop();
    expect_camera(1, 1);
    EXPECT_EQ(bgra_distance(output_at(150, 550), bgra_of(kButton)), 0);
}

TEST_F(CompositorPass, UnknownSensorRotationSendsThePreviousPictureAndGivesFramesBack)
{
    g_sensor_rotation = 3;
    start();
    set_windows({full_screen_window(1)});
    flush_test_ui();
    // More passes than the channel has buffers: frames must come back.
    ASSERT_TRUE(wait_more_frames(6));
    stop();
    for (auto [x, y] : {std::pair{10, 10}, std::pair{150, 550}, std::pair{700, 1270}})
        EXPECT_EQ(bgra_distance(output_at(x, y), Bgra{0, 0, 0, 0}), 0);
}

TEST_F(CompositorPass, CameraThatStopsDeliveringLeavesThePanelAloneAndTheTableFree)
{
    start();
    set_windows({full_screen_window(1)});
    ASSERT_TRUE(wait_more_frames(2));
    ASSERT_EQ(RK_MPI_VI_SetChnFreeze(1, 1, RK_TRUE), RK_SUCCESS);
    ASSERT_TRUE(wait_camera_idle(1));
    uint64_t before = frames_shown();
    // The compositor waits for frames with the table lock held, but lets go between
    // waits: the main thread's table calls get through.
    for (int call = 0; call < 2; ++call) {
        auto result = std::async(std::launch::async, [this] {
            video_win_t win = full_screen_window(1);
            return lv_set_video_win(0, &win);
        });
        ASSERT_EQ(result.wait_for(test_wait::kDeadline), std::future_status::ready)
            << "a table call still waits for the compositor";
        EXPECT_EQ(result.get(), 0);
    }
    EXPECT_EQ(frames_shown(), before);
}

TEST_F(CompositorPass, DeinitDuringAFrameWaitEndsAfterThatPassAndLeavesNothing)
{
    int threads_before = thread_count();
    size_t blocks_before = mpi_test_block_count();
    // Freed rotation buffers wait in the framework's pool, descriptors and all, for
    // the next pass: only those may remain.
    size_t fds_before = memfd_descriptors().size() - mpi_test_block_idle_count();
    start();
    set_windows({full_screen_window(1)});
    ASSERT_TRUE(wait_more_frames(2));
    ASSERT_EQ(RK_MPI_VI_SetChnFreeze(1, 1, RK_TRUE), RK_SUCCESS);
    ASSERT_TRUE(wait_camera_idle(1));
    ASSERT_TRUE(wait_until_still(200)); // now inside a frame wait
    stop();
    EXPECT_TRUE(wait_thread_count(threads_before));
    EXPECT_EQ(mpi_test_block_count(), blocks_before);
    EXPECT_EQ(memfd_descriptors().size() - mpi_test_block_idle_count(), fds_before);
    EXPECT_EQ(rga_test_handle_count(), 0u);
    // The frame of the last pass came back: the caller can hold both buffers again.
    ASSERT_EQ(RK_MPI_VI_SetChnFreeze(1, 1, RK_FALSE), RK_SUCCESS);
    VIDEO_FRAME_INFO_S a, b;
    ASSERT_EQ(RK_MPI_VI_GetChnFrame(1, 1, &a, test_wait::kDeadlineMs), RK_SUCCESS);
    EXPECT_EQ(RK_MPI_VI_GetChnFrame(1, 1, &b, test_wait::kDeadlineMs), RK_SUCCESS);
    RK_MPI_VI_ReleaseChnFrame(1, 1, &a);
    RK_MPI_VI_ReleaseChnFrame(1, 1, &b);
}

TEST_F(CompositorPass, RunsBesideLvglRenderingAndItsFlushes)
{
    start();
    set_windows({full_screen_window(1)});
    lv_obj_t *screen = lv_scr_act();
    lv_obj_set_style_bg_opa(screen, LV_OPA_TRANSP, 0);
    lv_obj_t *box = lv_obj_create(screen);
    // Where the flushed test button would be, so the camera check leaves it out.
    lv_obj_set_size(box, kButtonArea.x2 - kButtonArea.x1 + 1, kButtonArea.y2 - kButtonArea.y1 + 1);
    lv_obj_align(box, LV_ALIGN_TOP_LEFT, kButtonArea.x1, kButtonArea.y1);
    lv_obj_set_style_radius(box, 0, 0);
    lv_obj_set_style_border_width(box, 0, 0);
    const lv_color_t colours[] = {lv_color_make(250, 0, 0), lv_color_make(0, 0, 250)};
    for (int step = 0; step < 40; ++step) {
        lv_obj_set_style_bg_color(box, colours[(step / 10) % 2], 0);
        lv_tick_inc(5);
        lv_timer_handler();
        std::this_thread::sleep_for(2ms);
    }
    for (int step = 0; step < 20; ++step) { // let the last colour reach the UI buffer
        lv_tick_inc(5);
        lv_timer_handler();
    }
    ASSERT_TRUE(wait_more_frames(3));
    stop();
    EXPECT_EQ(bgra_distance(output_at(150, 550), bgra_of(colours[1])), 0);
    expect_camera(1, 1); // the transparent screen shows the camera
}

} // namespace
