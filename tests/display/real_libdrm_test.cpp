// The scanout module built on the real libdrm, as the board links it. This machine has
// no DRM device for it, so set-up must fail cleanly: the right message, -1, no device
// record and no descriptor left open.

#include "output_capture.h"
#include "process_counts.h"
#include "sandbox_root.h"
#include "scanout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

CapturedOutput run_init(int *ret)
{
    return capture_output([ret] { *ret = drm_init(32, 0); }, Captured::out_and_err);
}

class RealLibdrm : public ::testing::Test {
  protected:
    void SetUp() override { unsetenv("MJPG_DRM_DEBUG"); }

    NamedSandboxRoot root_;
};

} // namespace

TEST_F(RealLibdrm, InitFailsCleanlyWithoutADevice)
{
    const int before = open_fd_count();
    int ret = 0;
    CapturedOutput out = run_init(&ret);
    EXPECT_EQ(ret, -1);
    EXPECT_EQ(out.out, "drm_init bpp = 32, rot = 0\n");
    EXPECT_EQ(out.err, "drm open failed\n");
    EXPECT_EQ(open_fd_count(), before);
    EXPECT_EQ(drm_screen_off(), 0) << "no device: nothing to switch";
    EXPECT_EQ(drm_invalide(), 0);
    EXPECT_EQ(scanout_buf_alloc(64, 64, 32, nullptr, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(drm_deinit(), 0);
}

// The board path itself, on a machine that has no DRM device (where one exists, the
// module would really drive it, which is no test's business).
TEST_F(RealLibdrm, InitFailsCleanlyOnThisMachinesOwnPaths)
{
    if (access("/dev/dri/card0", F_OK) == 0)
        GTEST_SKIP() << "this machine has a DRM device";
    unsetenv("PANEL_SYSROOT");
    const int before = open_fd_count();
    int ret = 0;
    CapturedOutput out = run_init(&ret);
    EXPECT_EQ(ret, -1);
    EXPECT_EQ(out.err, "drm open failed\n");
    EXPECT_EQ(open_fd_count(), before);
}

// A node that opens but answers no DRM request: the real ioctls fail, and the set-up
// failure releases the descriptor through libdrm's own drmClose.
TEST_F(RealLibdrm, InitFailsCleanlyOnANodeThatIsNoDrmDevice)
{
    std::filesystem::create_directories(root_.path("/dev/dri"));
    std::ofstream(root_.path("/dev/dri/card0")).flush();
    const int before = open_fd_count();
    int ret = 0;
    CapturedOutput out = run_init(&ret);
    EXPECT_EQ(ret, -1);
    EXPECT_EQ(out.err, "drm get resource failed\ndrm setup failed\n");
    EXPECT_EQ(open_fd_count(), before);
    EXPECT_EQ(drm_deinit(), 0);
}
