// The UI loop with the real display port, input port and preview over the media
// framework stand-in, in a private sandbox root.

#include "compositor.h"
#include "fault_inject.h"
#include "frontloop.h"
#include "linkage.h"
#include "lvgl.h"
#include "rockit.h"
#include "sandbox_root.h"
#include "test_wait.h"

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

// The process-wide values live in camera_panel's main unit, which tests do not link.
int g_sensor_id = 1;
int g_sensor_rotation = 1;

namespace {

volatile sig_atomic_t g_run = 1;

void clear_run_flag(int)
{
    g_run = 0;
}

int count(const std::string &text, const std::string &what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class UiLoop : public ::testing::Test {
  protected:
    void SetUp() override
    {
        root.make_fifo("/dev/input/event0");
        touch_fd = open(root.path("/dev/input/event0").c_str(), O_RDWR | O_NONBLOCK);
        ASSERT_GE(touch_fd, 0);
        setenv("PANEL_SYSROOT", root.dir().c_str(), 1);
        setenv("PANEL_DISPLAY_FILE", (root.dir() + "/panel.fb").c_str(), 1);
        free(ctx); // every test starts with the record as a fresh process has it
        ctx = nullptr;
        ASSERT_EQ(RK_MPI_SYS_Init(), 0);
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
        RK_MPI_SYS_Exit();
        lv_deinit();
        close(touch_fd);
        unsetenv("PANEL_DISPLAY_FILE");
        unsetenv("PANEL_SYSROOT");
    }

    // One touch report waiting in the FIFO; the input port drains it once it polls.
    void queue_touch() const
    {
        input_event ev[2] = {};
        ev[0].type = EV_ABS;
        ev[0].code = ABS_MT_POSITION_X;
        ev[0].value = 5;
        ev[1].type = EV_SYN;
        ASSERT_EQ(write(touch_fd, ev, sizeof(ev)), static_cast<ssize_t>(sizeof(ev)));
    }

    bool touch_still_queued() const
    {
        int queued = 0;
        return ioctl(touch_fd, FIONREAD, &queued) == 0 && queued > 0;
    }

    SandboxRoot root;
    int touch_fd = -1;
};

TEST_F(UiLoop, DisplayPortFailurePrintsOneLineAndStartsNothingElse)
{
    // The display port's UI buffer cannot be made.
    fault_inject("RK_MPI_VO_CreateGraphicsFrameBuffer", 0);
    queue_touch();
    testing::internal::CaptureStdout();
    int status = ui_start(1, &g_run);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, -1); // the display port's own result
    EXPECT_EQ(count(out, "compositor_init error\n"), 1) << out;
    EXPECT_EQ(lv_indev_get_next(nullptr), nullptr); // no input port
    EXPECT_EQ(lv_get_video_win_num(), 0);           // no preview
    EXPECT_TRUE(touch_still_queued());              // no loop pass read input
}

TEST_F(UiLoop, ClearedRunFlagBuildsAndRemovesThePreviewWithoutALoopPass)
{
    queue_touch();
    g_run = 0;
    testing::internal::CaptureStdout();
    int status = ui_start(1, &g_run);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(count(out, "compositor_init error"), 0) << out;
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
