// tools/scanout-demo on the simulated device, run as a process: its frames reach the
// display file at about 60 a second, and Ctrl-C ends it cleanly.

#include "display_file_writer.h"
#include "sandbox_root.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kDeadline = std::chrono::seconds(20);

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

std::string read_text(const std::string &path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class ScanoutDemo : public ::testing::Test {
  protected:
    void TearDown() override
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    void start()
    {
        std::vector<std::string> env = {"PANEL_SYSROOT=" + root_.dir(),
                                        "PANEL_DISPLAY_FILE=" + display_};
        for (char **e = environ; *e != nullptr; ++e)
            if (std::strncmp(*e, "PANEL_", 6) != 0 && std::strncmp(*e, "MJPG_DRM_DEBUG=", 15) != 0)
                env.emplace_back(*e);
        std::vector<char *> envp;
        for (std::string &e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, (root_.dir() + "/out").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, (root_.dir() + "/err").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        char *argv[] = {const_cast<char *>("scanout-demo"), nullptr};
        ASSERT_EQ(posix_spawn(&pid_, SCANOUT_DEMO_PATH, &actions, nullptr, argv, envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
    }

    SandboxRoot root_;
    std::string display_ = root_.dir() + "/drm.fb";
    pid_t pid_ = -1;
};

} // namespace

TEST_F(ScanoutDemo, ShowsMovingFramesAndEndsOnCtrlC)
{
    ASSERT_NO_FATAL_FAILURE(start());
    Screen screen;
    const auto give_up = Clock::now() + kDeadline;
    while ((screen = read_screen(display_)).counter < 30 && Clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_GE(screen.counter, 30u) << "frames shown within " << kDeadline.count() << " s";
    EXPECT_EQ(screen.width, 1280u);
    EXPECT_EQ(screen.height, 720u);
    EXPECT_EQ(screen.top_left, 0xffffffffu) << "the first colour bar is white";

    ASSERT_EQ(kill(pid_, SIGINT), 0);
    int status = -1;
    pid_t done = 0;
    const auto exit_by = Clock::now() + kDeadline;
    while ((done = waitpid(pid_, &status, WNOHANG)) == 0 && Clock::now() < exit_by)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(done, pid_) << "still running after SIGINT";
    pid_ = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_NE(read_text(root_.dir() + "/out").find("drm_init bpp = 32, rot = 0\n"),
              std::string::npos);
    EXPECT_EQ(read_text(root_.dir() + "/err"), "");
}
