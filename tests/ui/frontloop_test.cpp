// The UI loop with the real display port, input port and preview over the media
// framework stand-in, in a private sandbox root.

#include "compositor.h"
#include "fault_inject.h"
#include "frontloop.h"
#include "linkage.h"
#include "lvgl.h"
#include "media_framework.h"
#include "output_capture.h"
#include "rockit.h"
#include "test_wait.h"
#include "touch_sandbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <linux/input.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

volatile sig_atomic_t g_run = 1;

void clear_run_flag(int)
{
    g_run = 0;
}

// The framework and the display path in a sandbox root of the test's own, with the
// touch FIFO.
class UiLoop : public MediaFrameworkTest {
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(touch_.open_writer());
        setenv("PANEL_DISPLAY_FILE", (touch_.root() + "/panel.fb").c_str(), 1);
        free(ctx); // every test starts with the record as a fresh process has it
        ctx = nullptr;
        ASSERT_NO_FATAL_FAILURE(MediaFrameworkTest::SetUp());
        ASSERT_EQ(rockit_pipe_get_video(1), 0);
        ASSERT_EQ(rockit_pipe_get_video(0), 0);
        ASSERT_EQ(rockit_pipe_start_vo(), 0);
        g_run = 1;
        signal(SIGUSR1, clear_run_flag);
    }

    void TearDown() override
    {
        signal(SIGUSR1, SIG_DFL);
        fault_clear_all();
        rockit_pipe_stop_video(1);
        rockit_pipe_stop_video(0);
        MediaFrameworkTest::TearDown();
        lv_deinit();
        unsetenv("PANEL_DISPLAY_FILE");
    }

    // One touch report waiting in the FIFO; the input port drains it once it polls.
    void queue_touch()
    {
        touch_.write_events(
            {make_event(EV_ABS, ABS_MT_POSITION_X, 5), make_event(EV_SYN, SYN_REPORT, 0)});
    }

    bool touch_still_queued() const { return touch_.queued_bytes() > 0; }

    TouchSandbox touch_;
};

TEST_F(UiLoop, DisplayPortFailurePrintsOneLineAndStartsNothingElse)
{
    // The display port's UI buffer cannot be made.
    fault_inject("RK_MPI_VO_CreateGraphicsFrameBuffer", 0);
    queue_touch();
    int status = 0;
    const std::string out = capture_output([&] { status = ui_start(1, &g_run); }).out;
    EXPECT_EQ(status, -1); // the display port's own result
    EXPECT_EQ(occurrences(out, "compositor_init error\n"), 1) << out;
    EXPECT_EQ(lv_indev_get_next(nullptr), nullptr); // no input port
    EXPECT_EQ(lv_get_video_win_num(), 0);           // no preview
    EXPECT_TRUE(touch_still_queued());              // no loop pass read input
}

TEST_F(UiLoop, ClearedRunFlagBuildsAndRemovesThePreviewWithoutALoopPass)
{
    queue_touch();
    g_run = 0;
    int status = -1;
    const std::string out = capture_output([&] { status = ui_start(1, &g_run); }).out;
    EXPECT_EQ(status, 0);
    EXPECT_EQ(occurrences(out, "compositor_init error"), 0) << out;
    EXPECT_NE(lv_indev_get_next(nullptr), nullptr); // the input port came up
    EXPECT_EQ(lv_get_video_win_num(), 0);
    EXPECT_EQ(lv_obj_get_child(lv_scr_act(), 0), nullptr);
    EXPECT_TRUE(touch_still_queued()); // the timer handler never ran
}

TEST_F(UiLoop, RunsUntilASignalClearsTheFlagThenRemovesThePreview)
{
    queue_touch();
    pthread_t ui_thread = pthread_self();
    bool drained = false;
    // Once a loop pass has read the touch input, a signal clears the flag; its
    // handler runs on the UI thread, as SIGINT's does in the program.
    std::thread stopper([&] {
        const auto deadline = std::chrono::steady_clock::now() + test_wait::kDeadline;
        while (!(drained = !touch_still_queued()) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pthread_kill(ui_thread, SIGUSR1);
    });
    int status = ui_start(0, &g_run);
    stopper.join();
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(drained) << "no loop pass read the queued touch"; // loop passes ran
    EXPECT_EQ(lv_get_video_win_num(), 0);
    EXPECT_EQ(lv_obj_get_child(lv_scr_act(), 0), nullptr);
    EXPECT_EQ(lv_tick_get() % 5, 0u);
}

} // namespace
