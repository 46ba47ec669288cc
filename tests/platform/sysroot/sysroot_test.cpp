/*
 * Checks sysroot_path, which maps a board path under the root named by PANEL_SYSROOT. Each test
 * sets or clears that variable itself, and the fixture holds a KeptEnvironmentVariable on it for
 * the test's length.
 */
#include "sandbox_root.h"
#include "sysroot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

class SysrootPath : public ::testing::Test {
  private:
    KeptEnvironmentVariable sysroot_{"PANEL_SYSROOT"};
};

// The current directory, or an empty string when getcwd fails; it gives the expected path for a
// relative root.
std::string cwd()
{
    char buf[4096];
    return getcwd(buf, sizeof(buf)) != nullptr ? std::string(buf) : std::string();
}

TEST_F(SysrootPath, LeavesBoardPathsAloneWithoutSandbox)
{
    unsetenv("PANEL_SYSROOT");
    EXPECT_EQ(sysroot_path("/dev/input/event0"), "/dev/input/event0");
    // An empty value counts as no sandbox, as an unset one does.
    setenv("PANEL_SYSROOT", "", 1);
    EXPECT_EQ(sysroot_path("/sys/class/gpio/export"), "/sys/class/gpio/export");
}

TEST_F(SysrootPath, MapsUnderTheSandboxRoot)
{
    struct Case {
        const char *root;
        const char *board;
        std::string expected;
    };
    // Trailing slashes are dropped before joining: "/tmp/box///" with "/tmp/rt_log_level" gives
    // "/tmp/box/tmp/rt_log_level". A root of "/" maps nothing, and a relative board path stays as
    // given.
    const Case cases[] = {
        {"/tmp/box", "/dev/input/event0", "/tmp/box/dev/input/event0"},
        {"/tmp/box/", "/sys/class/gpio/gpio117/value", "/tmp/box/sys/class/gpio/gpio117/value"},
        {"/tmp/box///", "/tmp/rt_log_level", "/tmp/box/tmp/rt_log_level"},
        {"/", "/dev/dri/card0", "/dev/dri/card0"},
        {"box", "/dev/input/event0", cwd() + "/box/dev/input/event0"},
        {"/tmp/box", "relative/file", "relative/file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.root) + " + " + c.board);
        setenv("PANEL_SYSROOT", c.root, 1);
        EXPECT_EQ(sysroot_path(c.board), c.expected);
    }
}

TEST_F(SysrootPath, NullPathGivesEmptyString)
{
    setenv("PANEL_SYSROOT", "/tmp/box", 1);
    EXPECT_EQ(sysroot_path(nullptr), "");
}

} // namespace
