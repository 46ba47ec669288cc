// scripts/run-panel as a newcomer meets it: without a display it writes snapshots
// and says where; a viewer that cannot open a window gives way to the snapshots; a
// second run on the same sandbox refuses and names the running panel instead of
// deleting the sandbox under it.

#include "child_process.h"
#include "sandbox_root.h"
#include "test_wait.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

bool is_png(const std::string &path)
{
    return read_text(path).rfind("\x89PNG\r\n", 0) == 0;
}

// The number after `label` in `text` ("camera_panel pid 123"); -1 when missing.
int number_after(const std::string &text, const std::string &label)
{
    size_t at = text.find(label);
    return at == std::string::npos ? -1 : atoi(text.c_str() + at + label.size());
}

class RunPanel : public ::testing::Test {
  protected:
    void TearDown() override
    {
        for (Run &run : runs_)
            stop(run.process.get());
        runs_.clear();
    }

    // run-panel on this build's programs, with the sandbox `run_dir` (under the
    // test's directory) and `display` as DISPLAY (empty: unset).
    ChildProcess *start(const std::string &run_dir, const std::string &display)
    {
        std::vector<std::string> env = {
            "PANEL_RUN_DIR=" + dir_ + "/" + run_dir, "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
            // SDL keeps allocations until exit; leaks are the end-to-end tests' concern.
            "ASAN_OPTIONS=detect_leaks=0"};
        env.push_back(display.empty() ? "DISPLAY" : "DISPLAY=" + display);
        runs_.push_back(
            Run{std::make_unique<ChildProcess>(
                    std::vector<std::string>{"bash", RUN_PANEL_PATH, "--bin", test_bin_dir()}, env,
                    dir_),
                dir_ + "/" + run_dir + ".lock"});
        return runs_.back().process.get();
    }

    // Ctrl-C, as a user ends the run; the panel is gone afterwards.
    void stop(ChildProcess *run)
    {
        if (!run->running())
            return;
        int panel = -1;
        for (const Run &r : runs_) {
            if (r.process.get() == run)
                panel = number_after(read_text(r.lock), "camera_panel pid ");
        }
        run->signal(SIGINT);
        int status = 0;
        EXPECT_TRUE(run->wait_exit(&status));
        if (panel > 0) {
            EXPECT_NE(kill(panel, 0), 0) << "camera_panel " << panel << " still runs";
        }
    }

    ::testing::AssertionResult said(ChildProcess *run, const std::string &what)
    {
        return test_wait::until([&] { return run->output().find(what) != std::string::npos; },
                                [&] {
                                    return "run-panel said:\n" + run->output() +
                                           "\nand on stderr:\n" + run->errors();
                                },
                                test_wait::kDeadline, std::chrono::milliseconds(50));
    }

    ::testing::AssertionResult snapshot_written(const std::string &png)
    {
        return test_wait::until([&] { return is_png(png); }, [&] { return "no PNG at " + png; },
                                test_wait::kDeadline, std::chrono::milliseconds(100));
    }

    struct Run {
        std::unique_ptr<ChildProcess> process;
        std::string lock; // beside its sandbox; names the running panel
    };
    SandboxRoot sandbox_; // removed after TearDown has stopped every run
    const std::string dir_ = sandbox_.dir();
    std::vector<Run> runs_;
};

TEST_F(RunPanel, WithoutADisplayWritesSnapshotsAndSaysWhere)
{
    ChildProcess *run = start("run", "");
    const std::string png = dir_ + "/run/panel.png";
    EXPECT_TRUE(said(run, "no display (DISPLAY is not set)"));
    EXPECT_TRUE(said(run, "a PNG snapshot of the panel every second at " + png));
    EXPECT_TRUE(snapshot_written(png));
    stop(run);
    EXPECT_NE(run->output().find("camera_panel ended with status"), std::string::npos)
        << run->output();
}

TEST_F(RunPanel, ViewerThatCannotOpenItsWindowGivesWayToSnapshots)
{
    ChildProcess *run = start("run", ":59321"); // no X server there
    EXPECT_TRUE(said(run, "panel-viewer cannot show the panel"));
    EXPECT_NE(run->errors().find("cannot open a window on display \":59321\""), std::string::npos)
        << run->errors();
    EXPECT_TRUE(snapshot_written(dir_ + "/run/panel.png"));
    EXPECT_TRUE(run->running());
}

TEST_F(RunPanel, SecondRunOnTheSameSandboxRefusesAndNamesTheRunningPanel)
{
    ChildProcess *first = start("run", "");
    ASSERT_TRUE(said(first, "press Ctrl-C to stop"));
    const std::string lock = read_text(dir_ + "/run.lock");
    int panel = number_after(lock, "camera_panel pid ");
    ASSERT_GT(panel, 0) << lock;

    ChildProcess *second = start("run", "");
    int status = -1;
    ASSERT_TRUE(second->wait_exit(&status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
    EXPECT_NE(second->errors().find("a panel already runs in " + dir_ + "/run"), std::string::npos)
        << second->errors();
    EXPECT_NE(second->errors().find("camera_panel pid " + std::to_string(panel)), std::string::npos)
        << second->errors();
    // The first run's sandbox and panel are as they were.
    struct stat st {};
    EXPECT_EQ(stat((dir_ + "/run/dev/input/event0").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(kill(panel, 0), 0);
    EXPECT_TRUE(first->running());

    // A sandbox of its own, as the message suggests, runs beside the first.
    ChildProcess *other = start("other", "");
    EXPECT_TRUE(said(other, "sandbox root " + dir_ + "/other"));
    EXPECT_TRUE(snapshot_written(dir_ + "/other/panel.png"));
}

} // namespace
