// Device set-up and teardown on the simulated device: what a set-up leaves in the
// record, its output, and that a failure at any step leaves nothing behind.

#include "scanout_fixture.h"

#include "fault_inject.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool same_file(int fd, const std::string &path)
{
    struct stat a, b;
    // Same device and inode: both names reach one file.
    return fstat(fd, &a) == 0 && stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// Standard input replaced for one test (a pipe, or closed), restored afterwards.
class StdinSwap {
  public:
    // A copy of standard input at 10 or above; -1 if it was closed, and then the destructor closes
    // 0 again.
    StdinSwap() : saved_(fcntl(0, F_DUPFD_CLOEXEC, 10)) {}
    ~StdinSwap()
    {
        if (saved_ >= 0) {
            dup2(saved_, 0);
            close(saved_);
        } else {
            close(0);
        }
        // Both pipe ends are closed here; descriptor 0 keeps its own copy of the read end until
        // the destructor restores it.
        for (int fd : pipe_)
            if (fd >= 0)
                close(fd);
    }
    StdinSwap(const StdinSwap &) = delete;
    StdinSwap &operator=(const StdinSwap &) = delete;

    void close_stdin() { close(0); }
    // A pipe's read end as descriptor 0; its inode tells it apart afterwards.
    ino_t pipe_as_stdin()
    {
        // 0 tells the caller the pipe could not be made; callers assert on it.
        if (pipe2(pipe_, O_CLOEXEC) != 0)
            return 0;
        dup2(pipe_[0], 0);
        struct stat st;
        return fstat(0, &st) == 0 ? st.st_ino : 0;
    }

  private:
    int saved_;
    int pipe_[2] = {-1, -1};
};

ino_t stdin_inode()
{
    struct stat st;
    // 0 when descriptor 0 is closed.
    return fstat(0, &st) == 0 ? st.st_ino : 0;
}

} // namespace

TEST_F(ScanoutTest, SetUpFillsTheDeviceRecord)
{
    // bpp 24 and rotation 90 are only stored and reported back; the buffers are ARGB8888 at the
    // mode's 1280x720.
    ASSERT_EQ(init(24, 90), 0) << last_.err;
    ASSERT_NE(pdev, nullptr);
    EXPECT_TRUE(same_file(pdev->fd, drm_sim_device_path()));
    EXPECT_NE(fcntl(pdev->fd, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_EQ(pdev->connector_id, 60u);
    EXPECT_EQ(pdev->crtc_id, 40u);
    EXPECT_EQ(pdev->plane_id, 70u);
    EXPECT_EQ(pdev->mode_width, 1280);
    EXPECT_EQ(pdev->mode_height, 720);
    EXPECT_EQ(pdev->fb_width, 1280);
    EXPECT_EQ(pdev->fb_height, 720);
    EXPECT_EQ(pdev->fb_num, 2);
    EXPECT_EQ(pdev->ui_index, 0);
    EXPECT_EQ(pdev->video_index, 0);
    EXPECT_EQ(pdev->video_plane_id, 0u);
    EXPECT_EQ(pdev->video_bo[0], nullptr);
    EXPECT_EQ(pdev->video_bo[1], nullptr);
    EXPECT_EQ(pdev->screen_on, 1);
    EXPECT_EQ(pdev->flip_pending, 0);
    EXPECT_EQ(pdev->invalid, 0);
    EXPECT_EQ(pdev->pfd.fd, pdev->fd);
    EXPECT_EQ(pdev->pfd.events, POLLIN);
    EXPECT_EQ(pdev->evctx.version, 4);
    EXPECT_EQ(pdev->evctx.page_flip_handler, drm_flip_handler);
    EXPECT_EQ(pdev->evctx.vblank_handler, nullptr);
    EXPECT_EQ(pdev->evctx.page_flip_handler2, nullptr);
    EXPECT_EQ(pdev->evctx.sequence_handler, nullptr);
    ASSERT_NE(pdev->res, nullptr);
    EXPECT_EQ(pdev->res->count_connectors, 2);
    DrmSimCaps caps;
    ASSERT_TRUE(drm_sim_caps(pdev->fd, &caps));
    EXPECT_TRUE(caps.universal_planes);
    EXPECT_TRUE(caps.atomic);
    for (drm_bo *bo : pdev->ui_bo) {
        ASSERT_NE(bo, nullptr);
        DrmSimFramebufferInfo fb;
        ASSERT_TRUE(drm_sim_framebuffer(bo->fb_id, &fb));
        EXPECT_EQ(fb.format, static_cast<uint32_t>(DRM_FORMAT_ARGB8888));
        EXPECT_EQ(fb.width, 1280u);
        EXPECT_EQ(fb.height, 720u);
    }
    int bpp = 0, width = 0, height = 0;
    getdrmdispbpp(&bpp);
    getdrmresolve(&width, &height);
    EXPECT_EQ(bpp, 24);
    EXPECT_EQ(getdrmrot(), 90);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);
    // Two buffers, two framebuffers, two mappings, and three descriptors: the device and the two
    // exports.
    expect_only_ui_buffers();
}

TEST_F(ScanoutTest, SixteenBitsStillGiveArgbBuffers)
{
    ASSERT_EQ(init(16, 0), 0);
    DrmSimBufferInfo buffer;
    ASSERT_TRUE(drm_sim_buffer(pdev->ui_bo[1]->handle, &buffer));
    // 16 bits asked for, yet the buffer is made at 32 bits and only the reported bpp stays 16.
    EXPECT_EQ(buffer.bpp, 32u);
    DrmSimFramebufferInfo fb;
    ASSERT_TRUE(drm_sim_framebuffer(pdev->ui_bo[1]->fb_id, &fb));
    EXPECT_EQ(fb.format, static_cast<uint32_t>(DRM_FORMAT_ARGB8888));
    int bpp = 0;
    getdrmdispbpp(&bpp);
    EXPECT_EQ(bpp, 16);
}

TEST_F(ScanoutTest, DeviceNodeIsOpenedWhenDrmOpenFindsNone)
{
    // drmOpen finds nothing, so the device node is opened directly; the fault must be used up.
    fault_inject("drmOpen", ENOENT);
    ASSERT_EQ(init(), 0) << last_.err;
    EXPECT_EQ(fault_pending(), 0u);
    EXPECT_TRUE(same_file(pdev->fd, drm_sim_device_path()));
    EXPECT_EQ(pdev->connector_id, 60u);
}

TEST_F(ScanoutTest, WithoutADeviceInitFailsAndLeavesNothingOpen)
{
    DrmSimLayout layout = drm_sim_default_layout();
    layout.present = false;
    use_layout(layout);
    EXPECT_EQ(init(), -1);
    // Only the first progress line appears, and no "drm setup failed", since the failure comes
    // before set-up.
    EXPECT_EQ(last_.out, "drm_init bpp = 32, rot = 0\n");
    EXPECT_EQ(last_.err, "drm open failed\n");
    EXPECT_EQ(pdev, nullptr);
}

TEST_F(ScanoutTest, EveryConnectorDisconnectedEndsSetUp)
{
    use_connectors(";;");
    EXPECT_EQ(init(), -1);
    EXPECT_EQ(last_.err, "drm find connector failed\ndrm setup failed\n");
    EXPECT_EQ(pdev, nullptr);
}

TEST_F(ScanoutTest, FailureAtEachSetUpStepLeavesNothingBehind)
{
    struct Case {
        const char *fault;
        // The first fault is armed after skip good calls and each further one follows it, so calls
        // failures come in a row. With skip 1 the first buffer is fully made before the second
        // fails, and it too must be released.
        unsigned calls;  // consecutive calls that fail
        unsigned skip;   // good calls before them
        const char *err; // standard error, whole
    } const cases[] = {
        {"drmModeGetResources", 1, 0, "drm get resource failed\n"},
        {"drmModeGetConnector", 3, 0, "drm find connector failed\n"},
        {"drmModeGetCrtc", 2, 0, "drm find crtc failed\n"},
        {"drmModeGetPlaneResources", 1, 0, "drm find plane failed\n"},
        {"drmModeGetPlane", 4, 0, "drm find plane failed\n"},
        {"DRM_IOCTL_MODE_CREATE_DUMB", 1, 0, "create dumb failed\ncreate dumb bo 0 failed\n"},
        {"DRM_IOCTL_MODE_CREATE_DUMB", 1, 1, "create dumb failed\ncreate dumb bo 1 failed\n"},
        {"DRM_IOCTL_PRIME_HANDLE_TO_FD", 1, 1, "handle_to_fd failed\ncreate dumb bo 1 failed\n"},
        {"DRM_IOCTL_MODE_MAP_DUMB", 1, 1, "map bo failed\ncreate dumb bo 1 failed\n"},
        {"drm_sim_map_offset", 1, 1, "map bo failed\ncreate dumb bo 1 failed\n"},
        {"drmModeAddFB2", 1, 1, "add fb failed\ncreate dumb bo 1 failed\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.err);
        fault_inject(c.fault, EIO, c.skip);
        for (unsigned i = 1; i < c.calls; ++i)
            fault_inject(c.fault, EIO);
        EXPECT_EQ(init(), -1);
        EXPECT_EQ(fault_pending(), 0u);
        EXPECT_EQ(last_.err, std::string(c.err) + "drm setup failed\n");
        EXPECT_EQ(pdev, nullptr);
        expect_device_empty();
        // Leftover faults are cleared so they cannot reach the next case.
        fault_clear_all();
    }
}

TEST_F(ScanoutTest, SetUpGoesOnWithoutTheStackingOrder)
{
    // A failed stacking property does not fail set-up and prints nothing to standard error.
    fault_inject("drmModeObjectSetProperty", EINVAL);
    fault_inject("drmModeObjectGetProperties", EINVAL, 1);
    ASSERT_EQ(init(), 0);
    EXPECT_EQ(last_.err, "");
}

TEST_F(ScanoutTest, DeinitWithoutADeviceDoesNothing)
{
    // drm_deinit returns 0 with no device, also when called twice.
    EXPECT_EQ(drm_deinit(), 0);
    ASSERT_EQ(init(), 0);
    EXPECT_EQ(drm_deinit(), 0);
    expect_device_empty();
    EXPECT_EQ(drm_deinit(), 0);
    EXPECT_EQ(pdev, nullptr);
}

TEST_F(ScanoutTest, ProgressLinesPrintWithoutDebug)
{
    ASSERT_EQ(init(), 0);
    // Without the debug variable only these progress lines are printed, including each export's
    // descriptor.
    EXPECT_EQ(last_.out, "drm_init bpp = 32, rot = 0\nBest plane: 70\n"
                         "bo_create buf_fd = " +
                             std::to_string(pdev->ui_bo[0]->buf_fd) + "\nbo_create buf_fd = " +
                             std::to_string(pdev->ui_bo[1]->buf_fd) + "\n");
    EXPECT_EQ(last_.err, "");
}

TEST_F(ScanoutTest, DebugLinesFollowTheVariable)
{
    // Debugging follows whether the variable exists, not its value.
    setenv("MJPG_DRM_DEBUG", "", 1); // set, even empty
    ASSERT_EQ(init(), 0);
    const std::string fb0 = std::to_string(pdev->ui_bo[0]->fb_id);
    struct Line {
        const char *func;
        std::string text;
    } const lines[] = {
        {"alloc_fb", "Alloc fb num: 2, bpp: 32"},
        {"drm_find_best_connector", "Preferred connector id: -1"},
        {"drm_setup", "Best connector id: 60"},
        {"drm_find_best_mode", "Check mode: 1280x720"},
        {"drm_setup", "Best mode: 1280x720"},
        {"drm_find_best_crtc", "Preferred crtc: 40"},
        {"drm_setup", "Best crtc: 40"},
        {"drm_get_plane", "Check plane: 70, possible_crtcs: 1"},
        {"drm_plane_is_primary", "Plane: 70, type: 1"},
        {"bo_create", "Created bo: " + fb0 + ", 1280x720"},
        {"drm_setup", "Created dumb bo fb: " + fb0},
        {"drm_setup_fb_mode", "Best mode for connector(61): 1920x1080"},
        {"drm_setup", "Drm fb mode: 1280x720"},
    };
    for (const Line &line : lines)
        EXPECT_TRUE(has_debug_line(last_.out, line.func, line.text))
            << line.func << ": " << line.text << "\n"
            << last_.out;
    // This progress line carries no DRM_DEBUG prefix.
    EXPECT_NE(last_.out.find("Best plane: 70\n"), std::string::npos);

    unsetenv("MJPG_DRM_DEBUG");
    CapturedOutput out = capture_output([] { drm_deinit(); }, Captured::out_and_err);
    // With the variable removed, deinit prints no debug lines.
    EXPECT_EQ(out.out, "") << "looked up again for every line";
}

TEST_F(ScanoutTest, FlipWaitHandlesEventsUntilTheFlipIsDone)
{
    ASSERT_EQ(init(), 0);
    setenv("MJPG_DRM_DEBUG", "1", 1);
    pdev->flip_pending = 1;
    // The simulated device queues a flip event that the module's handler receives with these
    // values, clearing flip_pending.
    drm_sim_queue_flip(pdev->fd, &pdev->flip_pending, 7, 1, 2);
    CapturedOutput out = capture_output([] { drm_wait_flip(pdev, 10000); }, Captured::out_and_err);
    EXPECT_EQ(pdev->flip_pending, 0);
    EXPECT_TRUE(has_debug_line(out.out, "drm_flip_handler",
                               "Page flip received(1)!, " + std::to_string(pdev->fd) + ", 7, 1, 2"))
        << out.out;
}

TEST_F(ScanoutTest, FlipWaitEndsWhenPollTimesOut)
{
    ASSERT_EQ(init(), 0);
    pdev->flip_pending = 1;
    // poll ignores negative descriptors, so it only times out and flip_pending stays set.
    pdev->pfd.fd = -1; // poll passes over it and times out
    drm_wait_flip(pdev, 1);
    EXPECT_EQ(pdev->flip_pending, 1);
    // Restored so teardown works on a normal record.
    pdev->pfd.fd = pdev->fd;
}

// A process may run with its standard input closed; a descriptor 0 the module is given
// is moved above 0, so that teardown, which never closes 0, releases it. (drm_init runs
// without capturing its output here: the capture's own file would take descriptor 0.)
TEST_F(ScanoutTest, DeviceGivenDescriptorZeroIsMovedAndReleased)
{
    StdinSwap swap;
    // With descriptor 0 free, the device or an export would get it; all must end above 0.
    swap.close_stdin();
    ASSERT_EQ(drm_init(32, 0), 0);
    EXPECT_GT(pdev->fd, 0);
    EXPECT_GT(pdev->ui_bo[0]->buf_fd, 0);
    EXPECT_GT(pdev->ui_bo[1]->buf_fd, 0);
    // Descriptor 0 stays closed, so nothing of the module's is left on it.
    EXPECT_EQ(fcntl(0, F_GETFD), -1) << "descriptor 0 is not the module's";
    EXPECT_EQ(drm_deinit(), 0);
    expect_device_empty();
}

TEST_F(ScanoutTest, FailedSetUpWithStandardInputClosedLeavesNothingOpen)
{
    StdinSwap swap;
    swap.close_stdin();
    fault_inject("drmModeGetResources", EIO);
    EXPECT_EQ(drm_init(32, 0), -1);
    expect_device_empty();
    // A failed set-up also leaves 0 closed and the device empty.
    EXPECT_EQ(fcntl(0, F_GETFD), -1);
}

TEST_F(ScanoutTest, DescriptorZeroIsNeverClosed)
{
    StdinSwap swap;
    // A pipe on 0; its inode shows whether 0 was closed or replaced.
    const ino_t pipe = swap.pipe_as_stdin();
    ASSERT_NE(pipe, 0u);
    fault_inject("drmModeGetResources", EIO);
    EXPECT_EQ(init(), -1);
    EXPECT_EQ(stdin_inode(), pipe) << "failed set-up";

    ASSERT_EQ(init(), 0);
    int dma_fd = -1;
    uint32_t handle = 0, size = 0;
    // A client buffer whose export descriptor the caller owns and closes itself.
    void *map = scanout_buf_alloc(64, 64, 32, &dma_fd, &handle, &size, 0);
    ASSERT_NE(map, nullptr);
    // Destroying with descriptor 0 must leave standard input open.
    EXPECT_EQ(scanout_buf_destroy(0, handle, map, size), 0);
    EXPECT_EQ(stdin_inode(), pipe) << "a client buffer's descriptor 0";
    close(dma_fd);

    auto *bo = static_cast<drm_bo *>(calloc(1, sizeof(drm_bo)));
    // A zeroed record holds buf_fd 0, which bo_destroy must not close.
    bo_destroy(pdev, bo); // a zeroed record: buf_fd 0
    EXPECT_EQ(stdin_inode(), pipe) << "a zeroed buffer record";
    drm_deinit();
    EXPECT_EQ(stdin_inode(), pipe) << "teardown";
}
