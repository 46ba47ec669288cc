// The display API on the simulated device: the double-buffer rule, presenting, the
// screen switched off and on, the video twins, the display file.

#include "scanout_fixture.h"

#include "display_file_writer.h"
#include "fault_inject.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Opaque pixel words the tests draw and compare; kBlack is the colour the screen-off path is
// expected to fill buffers with.
constexpr uint32_t kBlack = 0xff000000;
constexpr uint32_t kRed = 0xffff0000;
constexpr uint32_t kGreen = 0xff00ff00;

// Every test here starts after init() has succeeded, so pdev points at an open simulated device
// that holds its two UI buffers.
class DisplayApi : public ScanoutTest {
  protected:
    void SetUp() override
    {
        ScanoutTest::SetUp();
        ASSERT_EQ(init(), 0);
    }

    // Reads the primary plane back from the simulator. A result of 0 means the simulator reports
    // no state for the plane, which the tests read as "nothing has been shown yet".
    static uint32_t shown_fb()
    {
        DrmSimPlaneState plane;
        return drm_sim_plane_state(pdev->plane_id, &plane) ? plane.fb_id : 0;
    }

    // Counts the plane updates the simulator has accepted; tests compare this before and after a
    // call to prove that the call put nothing on the screen.
    static unsigned plane_updates()
    {
        DrmSimPlaneState plane;
        return drm_sim_plane_state(pdev->plane_id, &plane) ? plane.updates : 0;
    }

    // Fills the scan-out rectangle of a buffer at the API's stride.
    static void draw(drm_bo *bo, uint32_t colour)
    {
        // Rows advance by the API's stride, not by the width, so padding words past the width stay
        // untouched. With a 1000-pixel width and a stride of 1008, row 2 starts at word 2016.
        int width = 0, height = 0;
        getdrmresolve(&width, &height);
        const int stride = getdrmwstride();
        auto *pixels = static_cast<uint32_t *>(bo->ptr);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[y * stride + x] = colour;
    }

    // Reads through the simulator's framebuffer rather than bo->ptr, so the check sees what the
    // device would scan out. The fallback value matches none of the colour constants, so a failed
    // read never passes as a colour.
    static uint32_t fb_pixel(const drm_bo *bo, uint32_t x, uint32_t y)
    {
        uint32_t pixel = 0;
        return drm_sim_fb_pixel(bo->fb_id, x, y, &pixel) ? pixel : 0x0badf00d;
    }
};

// header[4] is taken as the row stride in bytes, so pixel (x, y) lies at kDisplayFileHeader + y *
// stride + x * 4. The frame counter is read from its own fixed offset. A failed open or any short
// read returns the fallback marker.
uint32_t display_pixel(const std::string &path, uint32_t x, uint32_t y, uint64_t *counter)
{
    uint32_t header[6] = {};
    uint32_t pixel = 0;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0x0badf00d;
    if (pread(fd, header, sizeof(header), 0) != sizeof(header) ||
        pread(fd, counter, sizeof(*counter), kDisplayFileCounterAt) != sizeof(*counter) ||
        pread(fd, &pixel, 4, kDisplayFileHeader + y * header[4] + x * 4) != 4)
        pixel = 0x0badf00d;
    close(fd);
    return pixel;
}

} // namespace

// getdrmdisp moves to the other buffer and then returns it. So before the first call the current
// buffer is 0, the first call gives 1, and after that the calls alternate 0, 1.
TEST_F(DisplayApi, HandsOutBufferOneFirstThenAlternates)
{
    char *buff = nullptr;
    getdrmdispbuff(&buff);
    EXPECT_EQ(buff, pdev->ui_bo[0]->ptr) << "before the first getdrmdisp: buffer 0";
    EXPECT_EQ(getdrmdisp(), pdev->ui_bo[1]);
    getdrmdispbuff(&buff);
    EXPECT_EQ(buff, pdev->ui_bo[1]->ptr);
    EXPECT_EQ(getdrmdisp(), pdev->ui_bo[0]);
    EXPECT_EQ(getdrmdisp(), pdev->ui_bo[1]);
}

// Four present cycles: the buffer handed out is never the one on screen, and each setdrmdisp makes
// exactly one plane update. The source rectangle is checked in 16.16 fixed point, so 1280 pixels
// is 1280 << 16.
TEST_F(DisplayApi, BufferHandedOutIsNeverTheOneOnThePlane)
{
    for (int frame = 0; frame < 4; ++frame) {
        drm_bo *bo = getdrmdisp();
        EXPECT_NE(bo->fb_id, shown_fb());
        draw(bo, frame % 2 != 0 ? kRed : kGreen);
        setdrmdisp(bo);
        EXPECT_EQ(shown_fb(), bo->fb_id);
    }
    EXPECT_EQ(plane_updates(), 4u);
    DrmSimPlaneState plane;
    ASSERT_TRUE(drm_sim_plane_state(pdev->plane_id, &plane));
    EXPECT_EQ(plane.crtc_id, 40u);
    EXPECT_EQ(plane.crtc_x, 0);
    EXPECT_EQ(plane.crtc_y, 0);
    EXPECT_EQ(plane.crtc_w, 1280u);
    EXPECT_EQ(plane.crtc_h, 720u);
    EXPECT_EQ(plane.src_x, 0u);
    EXPECT_EQ(plane.src_w, 1280u << 16);
    EXPECT_EQ(plane.src_h, 720u << 16);
}

// Each switch returns -1 when the screen is already in the requested state and 0 when it changes
// the state.
TEST_F(DisplayApi, ScreenSwitchesAnswerMinusOneWhenAlreadyThere)
{
    EXPECT_EQ(drm_screen_on(), -1) << "presenting is on from set-up";
    EXPECT_EQ(drm_screen_off(), 0);
    EXPECT_EQ(drm_screen_off(), -1);
    EXPECT_EQ(drm_screen_on(), 0);
    EXPECT_EQ(drm_screen_on(), -1);
}

// Screen-off shows the buffer after the current one, filled black, and freezes the index.
// Presenting while the screen is off changes nothing on the plane. Screen-on shows the current
// buffer again with whatever was drawn on it meanwhile.
TEST_F(DisplayApi, ScreenOffShowsBlackAndKeepsTheCurrentBuffer)
{
    drm_bo *current = getdrmdisp();
    draw(current, kRed);
    setdrmdisp(current);
    // Buffer 0 is painted green so the black checks prove that screen-off overwrote it.
    draw(pdev->ui_bo[0], kGreen);

    ASSERT_EQ(drm_screen_off(), 0);
    EXPECT_EQ(shown_fb(), pdev->ui_bo[0]->fb_id) << "the buffer after the current one";
    EXPECT_EQ(fb_pixel(pdev->ui_bo[0], 0, 0), kBlack);
    EXPECT_EQ(fb_pixel(pdev->ui_bo[0], 1279, 719), kBlack);
    EXPECT_EQ(getdrmdisp(), current);
    EXPECT_EQ(getdrmdisp(), current) << "the index stays while the screen is off";

    const unsigned updates = plane_updates();
    draw(current, kGreen);
    setdrmdisp(current);
    EXPECT_EQ(plane_updates(), updates) << "nothing is shown while off";
    EXPECT_EQ(shown_fb(), pdev->ui_bo[0]->fb_id);

    ASSERT_EQ(drm_screen_on(), 0);
    EXPECT_EQ(shown_fb(), current->fb_id);
    EXPECT_EQ(fb_pixel(current, 640, 360), kGreen) << "what was drawn meanwhile";
    EXPECT_EQ(getdrmdisp(), pdev->ui_bo[0]) << "next: the black-filled one";
}

// The framebuffer mode is 600x400 on a 1000x600 connector. The black fill must cover all 400 rows
// at the full stride, padding included, and stop at the end of row 399. A marker pre-fill shows
// exactly which words were written.
TEST_F(DisplayApi, BlackFillCoversWholeRowsOfTheStride)
{
    drm_deinit();
    use_connectors("1000x600"); // rows of 4000 bytes padded to 4032: a stride of 1008
    setenv("LVGL_DRM_FB_MODE", "600x400", 1);
    ASSERT_EQ(init(), 0);
    ASSERT_EQ(getdrmwstride(), 1008);
    drm_bo *black = pdev->ui_bo[1];
    auto *pixels = static_cast<uint32_t *>(black->ptr);
    std::fill(pixels, pixels + black->size / 4, 0x12345678u);
    ASSERT_EQ(drm_screen_off(), 0);
    int not_black = 0;
    for (int i = 0; i < 400 * 1008; ++i)
        not_black += pixels[i] != kBlack ? 1 : 0;
    EXPECT_EQ(not_black, 0) << "400 rows of 1008 pixels, beyond the 600 of the scan-out too";
    EXPECT_EQ(pixels[400 * 1008], 0x12345678u) << "row 400 is past the scan-out size";
}

// Each expected stride matches the row's bytes rounded up to a multiple of 64. For example, 1366 *
// 4 = 5464 bytes becomes 5504, which is 1376 pixels. The buffer pitch must equal the stride times
// 4.
TEST_F(DisplayApi, StrideIsThePitchInPixels)
{
    struct Case {
        const char *connectors;
        int stride;
    } const cases[] = {{"1920x1080", 1920}, {"1000x600", 1008}, {"1366x768", 1376}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.connectors);
        // Each case closes the device and opens it again with that case's connectors.
        drm_deinit();
        use_connectors(c.connectors);
        ASSERT_EQ(init(), 0);
        EXPECT_EQ(getdrmwstride(), c.stride);
        EXPECT_EQ(pdev->ui_bo[0]->pitch, static_cast<uint32_t>(c.stride) * 4);
    }
}

// getdrmdisp makes buffer 1 current. The 0xa5 pre-fill shows that getdrmdispinfo writes every
// field of the copy, including reserved, which comes out 0.
TEST_F(DisplayApi, DispInfoCopiesTheWholeCurrentRecord)
{
    getdrmdisp();
    drm_bo copy;
    std::memset(&copy, 0xa5, sizeof(copy));
    int width = 0, height = 0;
    EXPECT_EQ(getdrmdispinfo(&copy, &width, &height), 0);
    const drm_bo &current = *pdev->ui_bo[1];
    EXPECT_EQ(copy.fd, current.fd);
    EXPECT_EQ(copy.ptr, current.ptr);
    EXPECT_EQ(copy.size, current.size);
    EXPECT_EQ(copy.reserved, 0u);
    EXPECT_EQ(copy.pitch, current.pitch);
    EXPECT_EQ(copy.handle, current.handle);
    EXPECT_EQ(copy.fb_id, current.fb_id);
    EXPECT_EQ(copy.buf_fd, current.buf_fd);
    EXPECT_GT(copy.buf_fd, 0);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);
}

// A failed plane update only prints an error. The index has already moved to 1, and nothing was
// ever shown. The screen switches still return 0 and flip screen_on even though their own plane
// update failed.
TEST_F(DisplayApi, FailedPlaneUpdateChangesNothingButTheScreenState)
{
    drm_bo *bo = getdrmdisp();
    fault_inject("drmModeSetPlane", EBUSY);
    CapturedOutput out = capture_output([&] { setdrmdisp(bo); }, Captured::out_and_err);
    EXPECT_EQ(out.err, "drm set plane failed\n");
    EXPECT_EQ(shown_fb(), 0u);
    EXPECT_EQ(pdev->ui_index, 1);

    fault_inject("drmModeSetPlane", EBUSY);
    int ret = -2;
    out = capture_output([&] { ret = drm_screen_off(); }, Captured::out_and_err);
    EXPECT_EQ(ret, 0);
    EXPECT_EQ(out.err, "drm set plane failed\n");
    EXPECT_EQ(pdev->screen_on, 0);

    fault_inject("drmModeSetPlane", EBUSY);
    out = capture_output([&] { ret = drm_screen_on(); }, Captured::out_and_err);
    EXPECT_EQ(ret, 0);
    EXPECT_EQ(out.err, "drm set plane failed\n");
    EXPECT_EQ(pdev->screen_on, 1);
    EXPECT_EQ(shown_fb(), 0u);
}

// With MJPG_DRM_DEBUG set to "1", setdrmdisp prints a line giving the framebuffer id, the buffer
// size, the position and the shown size.
TEST_F(DisplayApi, PresentingPrintsItsDebugLine)
{
    setenv("MJPG_DRM_DEBUG", "1", 1);
    drm_bo *bo = getdrmdisp();
    CapturedOutput out = capture_output([&] { setdrmdisp(bo); }, Captured::out_and_err);
    EXPECT_TRUE(
        has_debug_line(out.out, "setdrmdisp",
                       "Display bo " + std::to_string(bo->fb_id) + "(1280x720) at (0,0) 1280x720"))
        << out.out;
}

// Init sets up no video buffers, so every video call finds nothing. getdrmvideodispbuff leaves the
// pointer alone, and getdrmvideodispinfo returns 0 without writing (the 0xa5 pattern and the -1
// sizes survive). drmvideodispblack makes no plane update.
TEST_F(DisplayApi, VideoOperationsFindNoBuffersAfterSetUp)
{
    EXPECT_EQ(getdrmvideodisp(), nullptr);
    char sentinel = 0;
    char *buff = &sentinel;
    getdrmvideodispbuff(&buff);
    EXPECT_EQ(buff, &sentinel);
    drm_bo copy;
    std::memset(&copy, 0xa5, sizeof(copy));
    int width = -1, height = -1;
    EXPECT_EQ(getdrmvideodispinfo(&copy, &width, &height), 0);
    EXPECT_EQ(copy.fd, static_cast<int>(0xa5a5a5a5));
    EXPECT_EQ(width, -1);
    EXPECT_EQ(height, -1);
    const unsigned updates = plane_updates();
    drmvideodispblack();
    EXPECT_EQ(plane_updates(), updates);
}

TEST_F(DisplayApi, VideoBuffersFollowTheUiRulesOnTheirOwnPlane)
{
    // The test sets up the video side by hand: it finds the video plane for the CRTC and creates
    // two red ARGB buffers for it.
    drmModeCrtc *crtc = drmModeGetCrtc(pdev->fd, pdev->crtc_id);
    drmModePlane *plane = drm_find_video_plane(pdev, crtc);
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->plane_id, 71u);
    pdev->video_plane_id = plane->plane_id;
    drmModeFreePlane(plane);
    drmModeFreeCrtc(crtc);
    for (drm_bo *&bo : pdev->video_bo) {
        bo = bo_create(pdev, 1280, 720, DRM_FORMAT_ARGB8888);
        ASSERT_NE(bo, nullptr);
        draw(bo, kRed);
    }

    EXPECT_EQ(getdrmvideowstride(), 1280);
    // drmvideodispblack blacks both video buffers and shows buffer 1 and then buffer 0, which is
    // two updates on plane 71 and none on the primary plane.
    drmvideodispblack();
    DrmSimPlaneState video;
    ASSERT_TRUE(drm_sim_plane_state(71, &video));
    EXPECT_EQ(video.updates, 2u);
    EXPECT_EQ(video.fb_id, pdev->video_bo[0]->fb_id) << "1, then 0";
    EXPECT_EQ(fb_pixel(pdev->video_bo[0], 1279, 719), kBlack);
    EXPECT_EQ(fb_pixel(pdev->video_bo[1], 0, 0), kBlack);
    EXPECT_EQ(shown_fb(), 0u) << "the primary plane is left alone";

    char *buff = nullptr;
    EXPECT_EQ(getdrmvideodisp(), pdev->video_bo[1]);
    getdrmvideodispbuff(&buff);
    EXPECT_EQ(buff, pdev->video_bo[1]->ptr);
    drm_bo copy;
    int width = 0, height = 0;
    EXPECT_EQ(getdrmvideodispinfo(&copy, &width, &height), 0);
    EXPECT_EQ(copy.fb_id, pdev->video_bo[1]->fb_id);
    EXPECT_EQ(width, 1280);

    // While the screen is off, drmvideodispblack still fills the buffer black, but it neither
    // advances the video index nor updates the plane.
    ASSERT_EQ(drm_screen_off(), 0);
    draw(pdev->video_bo[1], kRed);
    drmvideodispblack();
    EXPECT_EQ(getdrmvideodisp(), pdev->video_bo[1]) << "the index stays while off";
    EXPECT_EQ(fb_pixel(pdev->video_bo[1], 5, 5), kBlack);
    ASSERT_TRUE(drm_sim_plane_state(71, &video));
    EXPECT_EQ(video.updates, 2u) << "nothing shown while off";
}

// drm_invalide reports pdev->invalid only while the device is open; after drm_deinit it answers 0.
TEST_F(DisplayApi, InvalideAnswersOnlyForAnOpenDeviceMarkedInvalid)
{
    EXPECT_EQ(drm_invalide(), 0);
    pdev->invalid = 1;
    EXPECT_EQ(drm_invalide(), 1);
    pdev->invalid = 0;
    drm_deinit();
    EXPECT_EQ(drm_invalide(), 0);
}

// Without init, every display call does nothing. Unlike the open-device case, the screen switches
// return 0 here, not -1.
TEST_F(ScanoutTest, DisplayCallsWithoutADeviceDoNothing)
{
    EXPECT_EQ(drm_invalide(), 0);
    EXPECT_EQ(drm_screen_off(), 0);
    EXPECT_EQ(drm_screen_on(), 0);
    drm_bo bo{};
    setdrmdisp(&bo);
    setdrmvideodisp(&bo);
    EXPECT_EQ(getdrmdisp(), nullptr);
    EXPECT_EQ(getdrmvideodisp(), nullptr);
    EXPECT_EQ(getdrmwstride(), 0);
}

// With a display file set, presenting also writes the frame to that file. The 640x360 mode crops
// the 1280x720 buffer, so pixels past column 639 read as black. The counter goes up once per
// write: 1 after setdrmdisp, then 2 after screen-off writes black.
TEST_F(ScanoutTest, PrimaryPlaneIsShownOnTheDisplayFile)
{
    const std::string display = root_.dir() + "/drm.fb";
    setenv("PANEL_DISPLAY_FILE", display.c_str(), 1);
    setenv("LVGL_DRM_FB_MODE", "640x360", 1);
    ASSERT_EQ(init(), 0);
    drm_bo *bo = getdrmdisp();
    auto *pixels = static_cast<uint32_t *>(bo->ptr);
    const int stride = getdrmwstride();
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x)
            pixels[y * stride + x] = kRed;
    // The last pixel inside the 640x360 scan-out region is painted green, to show that cropping
    // keeps the region's edge.
    pixels[359 * stride + 639] = kGreen;
    setdrmdisp(bo);
    uint64_t counter = 0;
    EXPECT_EQ(display_pixel(display, 10, 10, &counter), kRed);
    EXPECT_EQ(counter, 1u);
    EXPECT_EQ(display_pixel(display, 639, 359, &counter), kGreen);
    EXPECT_EQ(display_pixel(display, 640, 10, &counter), kBlack) << "outside the scan-out size";
    ASSERT_EQ(drm_screen_off(), 0);
    EXPECT_EQ(display_pixel(display, 10, 10, &counter), kBlack);
    EXPECT_EQ(counter, 2u);
}
