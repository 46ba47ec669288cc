// tools/scanout-demo on the simulated device, run as a process: its frames reach the
// display file at about 60 a second, Ctrl-C ends it cleanly, --help tells its usage
// without touching anything, and a second demo in the same sandbox with other
// connectors is refused the device while the first one runs on.

#include "display_file_writer.h"
#include "sandbox_root.h"
#include "test_wait.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <list>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

struct Screen {
    uint32_t width = 0, height = 0, stride = 0;
    uint64_t counter = 0;
    uint32_t top_left = 0;
};

Screen read_screen(const std::string &path)
{
    Screen s;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return s;
    uint32_t header[5] = {};
    if (pread(fd, header, sizeof(header), 0) == sizeof(header) &&
        std::memcmp(header, "PANELFB1", 8) == 0 &&
        pread(fd, &s.counter, 8, kDisplayFileCounterAt) == 8 &&
        pread(fd, &s.top_left, 4, kDisplayFileHeader + 5 * header[4] + 5 * 4) == 4) {
        s.width = header[2];
        s.height = header[3];
        s.stride = header[4];
    }
    close(fd);
    return s;
}

std::string describe(const Screen &s)
{
    return std::to_string(s.width) + "x" + std::to_string(s.height) + ", frame " +
           std::to_string(s.counter);
}

std::string read_text(const std::string &path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// One run of a demo program in the test's sandbox, its output in <root>/<name>.out and
// .err; killed at the end of the test if still running.
struct DemoRun {
    std::string name;
    pid_t pid = -1;
    int status = -1;
};

class ScanoutDemo : public ::testing::Test {
  protected:
    void TearDown() override
    {
        for (DemoRun &run : runs_)
            if (run.pid > 0) {
                kill(run.pid, SIGKILL);
                waitpid(run.pid, nullptr, 0);
            }
    }

    // Starts `program` with `args`, the sandbox and the display file in its
    // environment, and `extra` ("NAME=value") beside them. The run belongs to the
    // fixture; one that cannot be started has no process (a failure says so).
    DemoRun &start(const std::string &name, const char *program,
                   const std::vector<std::string> &args = {},
                   const std::vector<std::string> &extra = {})
    {
        runs_.push_back(DemoRun{name});
        DemoRun &run = runs_.back();
        std::vector<std::string> env = {"PANEL_SYSROOT=" + root_.dir(),
                                        "PANEL_DISPLAY_FILE=" + display_};
        env.insert(env.end(), extra.begin(), extra.end());
        for (char **e = environ; *e != nullptr; ++e)
            if (std::strncmp(*e, "PANEL_", 6) != 0 && std::strncmp(*e, "MJPG_DRM_DEBUG=", 15) != 0)
                env.emplace_back(*e);
        std::vector<char *> envp;
        for (std::string &e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> words = {program};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (std::string &w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output(run, "out").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, output(run, "err").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawn(&run.pid, program, &actions, nullptr, argv.data(), envp.data()) != 0) {
            ADD_FAILURE() << "cannot start " << program;
            run.pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        return run;
    }

    // Waits for the run to end by itself; its status then in run->status.
    ::testing::AssertionResult ended(DemoRun &run)
    {
        if (run.pid <= 0 && run.status == -1)
            return ::testing::AssertionFailure() << run.name << " never started";
        return test_wait::until(
            [&run] {
                if (run.pid > 0 && waitpid(run.pid, &run.status, WNOHANG) == run.pid)
                    run.pid = -1;
                return run.pid < 0;
            },
            [&run] { return run.name + " still running"; });
    }

    // SIGINT, and the run's end.
    ::testing::AssertionResult interrupted(DemoRun &run)
    {
        if (run.pid <= 0 || kill(run.pid, SIGINT) != 0)
            return ::testing::AssertionFailure() << run.name << " is not running";
        return ended(run);
    }

    // Frames up to number `count` on the display file, at the given size.
    ::testing::AssertionResult shown(uint64_t count, uint32_t width, uint32_t height)
    {
        return test_wait::until(
            [&] {
                const Screen s = read_screen(display_);
                return s.counter >= count && s.width == width && s.height == height;
            },
            [&] { return describe(read_screen(display_)); });
    }

    std::string output(const DemoRun &run, const char *kind) const
    {
        return root_.dir() + "/" + run.name + "." + kind;
    }

    SandboxRoot root_;
    std::string display_ = root_.dir() + "/drm.fb";

  private:
    std::list<DemoRun> runs_; // where each run stays while its test lasts
};

bool exited_with(const DemoRun &run, int code)
{
    return WIFEXITED(run.status) && WEXITSTATUS(run.status) == code;
}

} // namespace

TEST_F(ScanoutDemo, ShowsMovingFramesAndEndsOnCtrlC)
{
    DemoRun &demo = start("demo", SCANOUT_DEMO_PATH);
    ASSERT_TRUE(shown(30, 1280, 720));
    EXPECT_EQ(read_screen(display_).top_left, 0xffffffffu) << "the first colour bar is white";

    ASSERT_TRUE(interrupted(demo));
    EXPECT_TRUE(exited_with(demo, 0)) << "status " << demo.status;
    EXPECT_NE(read_text(output(demo, "out")).find("drm_init bpp = 32, rot = 0\n"),
              std::string::npos);
    EXPECT_EQ(read_text(output(demo, "err")), "");
}

// Both builds answer --help and -h with their usage, and open nothing: no device, no
// display file, no set-up line.
TEST_F(ScanoutDemo, HelpTellsTheUsageAndOpensNothing)
{
    struct Case {
        const char *program;
        const char *name;
        std::vector<std::string> settings;
    } const cases[] = {
        {SCANOUT_DEMO_PATH,
         "scanout-demo",
         {"PANEL_SYSROOT", "PANEL_DISPLAY_FILE", "PANEL_DRM_CONNECTORS", "/tmp/drm_connector.cfg",
          "/tmp/drm_mode.cfg", "LVGL_DRM_FB_MODE", "MJPG_DRM_DEBUG", "Ctrl-C"}},
        {SCANOUT_DEMO_LIBDRM_PATH,
         "scanout-demo-libdrm",
         {"/dev/dri/card0", "/tmp/drm_connector.cfg", "/tmp/drm_mode.cfg", "LVGL_DRM_FB_MODE",
          "MJPG_DRM_DEBUG", "Ctrl-C"}},
    };
    for (const Case &c : cases)
        for (const char *flag : {"--help", "-h"}) {
            SCOPED_TRACE(std::string(c.name) + " " + flag);
            DemoRun &run = start(std::string(c.name) + flag, c.program, {flag});
            ASSERT_TRUE(ended(run));
            EXPECT_TRUE(exited_with(run, 0)) << "status " << run.status;
            const std::string out = read_text(output(run, "out"));
            EXPECT_EQ(out.rfind("usage: " + std::string(c.name) + " [--help]\n", 0), 0u) << out;
            for (const std::string &setting : c.settings)
                EXPECT_NE(out.find(setting), std::string::npos) << setting;
            EXPECT_EQ(out.find("drm_init"), std::string::npos);
            EXPECT_EQ(read_text(output(run, "err")), "");
            EXPECT_FALSE(exists(root_.path("/dev/dri/card0")));
            EXPECT_FALSE(exists(display_));
        }

    DemoRun &wrong = start("wrong", SCANOUT_DEMO_PATH, {"--frames=3"});
    ASSERT_TRUE(ended(wrong));
    EXPECT_TRUE(exited_with(wrong, 2)) << "status " << wrong.status;
    EXPECT_EQ(
        read_text(output(wrong, "err")).rfind("scanout-demo: unknown argument: --frames=3\n", 0),
        0u);
    EXPECT_FALSE(exists(root_.path("/dev/dri/card0")));
}

// One sandbox, one device: a demo with the same connectors shares it, one with other
// connectors is refused it and says why, and the first runs on, its screen unchanged.
// Once the first has ended, the other layout takes the device.
TEST_F(ScanoutDemo, SecondDemoWithOtherConnectorsIsRefusedWhileTheFirstRuns)
{
    DemoRun &first = start("first", SCANOUT_DEMO_PATH);
    ASSERT_TRUE(shown(10, 1280, 720));

    DemoRun &same = start("same", SCANOUT_DEMO_PATH, {},
                          {"PANEL_DRM_CONNECTORS=1280x720;1920x1080,1280x800,1280x720"});
    DemoRun &other = start("other", SCANOUT_DEMO_PATH, {}, {"PANEL_DRM_CONNECTORS=640x480"});
    ASSERT_TRUE(ended(other));
    EXPECT_TRUE(exited_with(other, 1)) << "status " << other.status;
    const std::string refused = read_text(output(other, "err"));
    EXPECT_NE(refused.find("is in use by another process with connectors "
                           "\"1280x720;1920x1080,1280x800,1280x720\"; this process asks for "
                           "\"640x480\""),
              std::string::npos)
        << refused;
    EXPECT_NE(refused.find("drm setup failed\n"), std::string::npos) << refused;

    const uint64_t before = read_screen(display_).counter;
    ASSERT_TRUE(shown(before + 30, 1280, 720)) << "the first demo runs on";
    ASSERT_TRUE(interrupted(same));
    EXPECT_TRUE(exited_with(same, 0)) << "status " << same.status;
    EXPECT_EQ(read_text(output(same, "err")), "");
    ASSERT_TRUE(interrupted(first));
    EXPECT_TRUE(exited_with(first, 0)) << "status " << first.status;
    EXPECT_EQ(read_text(output(first, "err")), "");

    DemoRun &later = start("later", SCANOUT_DEMO_PATH, {}, {"PANEL_DRM_CONNECTORS=640x480"});
    ASSERT_TRUE(shown(10, 640, 480));
    ASSERT_TRUE(interrupted(later));
    EXPECT_TRUE(exited_with(later, 0)) << "status " << later.status;
    EXPECT_EQ(read_text(output(later, "err")), "");
}
