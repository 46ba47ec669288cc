// Choice of connector, mode, CRTC, plane, stacking order and scan-out size.

#include "scanout_fixture.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Connectors 60 (1280x720), 61 (three modes), 62 (disconnected) and 63 (connected,
// without modes).
DrmSimLayout four_connectors()
{
    DrmSimLayout layout;
    // Connectors are separated by ';' and their modes by ','; the empty entry is connector 62,
    // disconnected. The 800x480 makes connector 63 connected, and its mode is removed below.
    drm_sim_layout_from_text("1280x720;1920x1080,1280x800,1280x720;;800x480", &layout);
    layout.connectors[3].modes.clear();
    return layout;
}

void set_env(const char *name, const char *value)
{
    // A null value unsets the variable.
    if (value != nullptr)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

} // namespace

// Preferred is -1 without a file or with an empty one, and 0 for a file with no digits. Leading
// blanks and a sign are skipped, and parsing stops at the first non-digit. A preferred connector
// that is disconnected, has no modes or does not exist is shown in the debug line, but the first
// usable connector, 60, is chosen.
TEST_F(ScanoutTest, ConnectorFileNamesTheConnectorWhenItIsUsable)
{
    use_layout(four_connectors());
    setenv("MJPG_DRM_DEBUG", "1", 1);
    struct Case {
        const char *what;
        const char *text; // null: no file
        uint32_t chosen;
        int preferred;
    } const cases[] = {
        {"no file", nullptr, 60, -1},
        {"empty file", "", 60, -1},
        {"a usable connector", "61", 61, 61},
        {"blanks, sign and line end", "  +61\n", 61, 61},
        {"text after the number", "61abc", 61, 61},
        {"letters only", "abc", 60, 0},
        {"a disconnected connector", "62", 60, 62},
        {"a connector without modes", "63", 60, 63},
        {"no such connector", "99", 60, 99},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Removed before each case so the last case's file is not read.
        std::remove(root_.path("/tmp/drm_connector.cfg").c_str());
        if (c.text != nullptr)
            write_file("/tmp/drm_connector.cfg", c.text);
        ASSERT_EQ(init(), 0) << last_.err;
        EXPECT_EQ(pdev->connector_id, c.chosen);
        EXPECT_TRUE(has_debug_line(last_.out, "drm_find_best_connector",
                                   "Preferred connector id: " + std::to_string(c.preferred)))
            << last_.out;
        // Each case starts from a fresh set-up.
        drm_deinit();
    }
}

TEST_F(ScanoutTest, ConnectorFileIsReadUpToItsTwoHundredFiftyFifthByte)
{
    use_layout(four_connectors());
    setenv("MJPG_DRM_DEBUG", "1", 1);
    // 253 blanks and "61" make 255 bytes, read whole; 254 blanks make 256, and only "6" of the
    // number is read, a connector that does not exist.
    write_file("/tmp/drm_connector.cfg", std::string(253, ' ') + "61");
    ASSERT_EQ(init(), 0);
    EXPECT_EQ(pdev->connector_id, 61u) << "255 bytes: all of it";
    drm_deinit();
    write_file("/tmp/drm_connector.cfg", std::string(254, ' ') + "61");
    ASSERT_EQ(init(), 0);
    EXPECT_EQ(pdev->connector_id, 60u) << "256 bytes: the last one is cut";
    EXPECT_TRUE(has_debug_line(last_.out, "drm_find_best_connector", "Preferred connector id: 6"));
}

TEST_F(ScanoutTest, DisconnectedConnectorIsToldInTheDebugLine)
{
    use_layout(four_connectors());
    setenv("MJPG_DRM_DEBUG", "1", 1);
    write_file("/tmp/drm_connector.cfg", "62");
    ASSERT_EQ(init(), 0);
    EXPECT_TRUE(
        has_debug_line(last_.out, "drm_get_connector", "Connector id: 62, disconnected, modes: 0"));
    EXPECT_TRUE(
        has_debug_line(last_.out, "drm_get_connector", "Connector id: 60, connected, modes: 1"));
}

TEST_F(ScanoutTest, ConnectorPathVariableMovesOnlyTheConnectorFile)
{
    write_file("/tmp/drm_connector.cfg", "60");
    write_file("/etc/panel/connector.cfg", "61");
    write_file("/tmp/drm_mode.cfg", "1280x800");
    // Only the connector file follows the variable; the mode file is still read from /tmp.
    setenv("DRM_CONNECTOR_CFG_PATH", "/etc/panel/connector.cfg", 1);
    ASSERT_EQ(init(), 0);
    EXPECT_EQ(pdev->connector_id, 61u);
    EXPECT_EQ(pdev->mode_width, 1280) << "the mode file stays in /tmp";
    EXPECT_EQ(pdev->mode_height, 800);
}

TEST_F(ScanoutTest, ModeFileChoosesTheFirstModeOfItsSize)
{
    // One connector, 60, with the modes at indices 0..4; 1280x720 appears at both 2 and 4.
    use_connectors("1280x800,1920x1080,1280x720,800x480,1280x720");
    setenv("MJPG_DRM_DEBUG", "1", 1);
    ASSERT_EQ(init(), 0);
    // The connector record is freed with drmModeFreeConnector at the end.
    drmModeConnector *conn = drm_get_connector(pdev, 60);
    ASSERT_NE(conn, nullptr);
    struct Case {
        const char *what;
        const char *text; // null: no file
        long index;
        const char *wanted;
    } const cases[] = {
        {"no file: 1920x1080", nullptr, 1, "1920x1080"},
        {"a size in the list", "1280x720", 2, "1280x720"},
        {"a blank first, a line end after", " 800x480\n", 3, "800x480"},
        {"a width only", "1280", 1, "1920x1080"},
        {"a blank before the x", "1280 x720", 1, "1920x1080"},
        {"garbage", "mode", 1, "1920x1080"},
        {"a size not in the list: the first mode", "640x480", 0, "640x480"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(root_.path("/tmp/drm_mode.cfg").c_str());
        if (c.text != nullptr)
            write_file("/tmp/drm_mode.cfg", c.text);
        drmModeModeInfo *mode = nullptr;
        CapturedOutput out =
            capture_output([&] { mode = drm_find_best_mode(pdev, conn); }, Captured::out_and_err);
        ASSERT_NE(mode, nullptr);
        // Pointer difference: the chosen mode's index in conn->modes.
        EXPECT_EQ(mode - conn->modes, c.index);
        EXPECT_TRUE(has_debug_line(out.out, "drm_find_best_mode",
                                   std::string("Preferred mode: ") + c.wanted));
    }
    // A null device gives no mode.
    EXPECT_EQ(drm_find_best_mode(nullptr, conn), nullptr);
    drmModeFreeConnector(conn);
}

TEST_F(ScanoutTest, ModeOf1920x1080IsChosenWithoutAModeFile)
{
    write_file("/tmp/drm_connector.cfg", "61");
    ASSERT_EQ(init(), 0);
    EXPECT_EQ(pdev->mode_width, 1920);
    EXPECT_EQ(pdev->mode_height, 1080);
    DrmSimFramebufferInfo fb;
    ASSERT_TRUE(drm_sim_framebuffer(pdev->ui_bo[0]->fb_id, &fb));
    EXPECT_EQ(fb.width, 1920u) << "the UI buffers have the mode's size";
    EXPECT_EQ(fb.height, 1080u);
}

TEST_F(ScanoutTest, EncoderWithoutACrtcFallsBackToTheLowestCrtcAnyEncoderCanDrive)
{
    DrmSimLayout layout;
    ASSERT_TRUE(drm_sim_layout_from_text("1280x720;1920x1080;800x480", &layout));
    // Encoder 0 drives no CRTC now, so a CRTC must be picked from the possible masks. They combine
    // to 6 (bits 1 and 2); the lowest set bit, 1, gives CRTC 41.
    layout.encoders[0].crtc_id = 0;
    layout.encoders[0].possible_crtcs = 1u << 2; // alone it would give CRTC 42
    layout.encoders[1].possible_crtcs = 1u << 1;
    use_layout(layout);
    setenv("MJPG_DRM_DEBUG", "1", 1);
    ASSERT_EQ(init(), 0) << last_.err;
    EXPECT_EQ(pdev->crtc_id, 41u);
    EXPECT_EQ(pdev->plane_id, 72u) << "the primary plane of that CRTC";
    EXPECT_TRUE(has_debug_line(last_.out, "drm_find_best_crtc", "Preferred crtc: 0"));
    EXPECT_TRUE(has_debug_line(last_.out, "drm_find_best_crtc", "Possible crtcs: 6"));
}

TEST_F(ScanoutTest, NoCrtcAnyEncoderCanDriveEndsSetUp)
{
    DrmSimLayout layout = drm_sim_default_layout();
    // No encoder drives or could drive any CRTC.
    for (DrmSimEncoder &encoder : layout.encoders) {
        encoder.crtc_id = 0;
        encoder.possible_crtcs = 0;
    }
    use_layout(layout);
    EXPECT_EQ(init(), -1);
    EXPECT_EQ(last_.err, "drm find crtc failed\ndrm setup failed\n");
    EXPECT_EQ(pdev, nullptr);
}

TEST_F(ScanoutTest, PlaneWithoutTypeIsNeverPrimary)
{
    DrmSimLayout layout = drm_sim_default_layout();
    // A copy of the primary plane with id 69 and no type, put first so it is checked before plane
    // 70.
    DrmSimPlane untyped = layout.planes[0];
    untyped.id = 69;
    untyped.type = kDrmSimNoType;
    layout.planes.insert(layout.planes.begin(), untyped);
    use_layout(layout);
    setenv("MJPG_DRM_DEBUG", "1", 1);
    ASSERT_EQ(init(), 0);
    EXPECT_EQ(pdev->plane_id, 70u);
    EXPECT_TRUE(has_debug_line(last_.out, "drm_plane_is_primary", "Plane: 69, type: 0"));
    EXPECT_EQ(drm_plane_is_primary(pdev, 69), 0);
    // A plane without type counts as an overlay; an unknown plane is neither primary nor overlay.
    EXPECT_EQ(drm_plane_is_overlay(pdev, 69), 1);
    EXPECT_EQ(drm_plane_is_primary(pdev, 70), 1);
    EXPECT_EQ(drm_plane_is_overlay(pdev, 70), 0);
    EXPECT_EQ(drm_plane_is_primary(pdev, 12), 0) << "no such plane";
    EXPECT_EQ(drm_plane_is_overlay(pdev, 12), 0);
}

TEST_F(ScanoutTest, NoPrimaryPlaneForTheCrtcEndsSetUp)
{
    // Two ways to lose the primary plane: its type removed, or universal planes not offered.
    DrmSimLayout untyped = drm_sim_default_layout();
    untyped.planes[0].type = kDrmSimNoType;
    DrmSimLayout no_universal = drm_sim_default_layout();
    no_universal.universal_planes = false;
    for (const DrmSimLayout &layout : {untyped, no_universal}) {
        use_layout(layout);
        EXPECT_EQ(init(), -1);
        EXPECT_EQ(last_.err, "drm find plane failed\ndrm setup failed\n");
        EXPECT_EQ(pdev, nullptr);
        expect_device_empty();
    }
}

TEST_F(ScanoutTest, PrimaryPlaneGoesToTheTopOfTheStackWhereTheKernelAllows)
{
    struct Case {
        const char *what;
        bool atomic;
        const char *zpos_name;
        uint64_t zpos_max;
        uint64_t zpos;
    } const cases[] = {
        {"ZPOS with atomic", true, "ZPOS", 7, 1},
        {"no atomic support", false, "ZPOS", 7, 0},
        {"a lower-case name", true, "zpos", 7, 0},
        {"no stacking property", true, "", 7, 0},
        {"a value the kernel refuses", true, "ZPOS", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DrmSimLayout layout = drm_sim_default_layout();
        layout.atomic = c.atomic;
        layout.zpos_name = c.zpos_name;
        layout.zpos_max = c.zpos_max;
        use_layout(layout);
        ASSERT_EQ(init(), 0);
        EXPECT_EQ(last_.err, "");
        DrmSimPlaneState plane;
        ASSERT_TRUE(drm_sim_plane_state(70, &plane));
        EXPECT_EQ(plane.zpos, c.zpos);
        DrmSimCaps caps;
        ASSERT_TRUE(drm_sim_caps(pdev->fd, &caps));
        EXPECT_EQ(caps.atomic, c.atomic) << "the capability stays set";
        drm_deinit();
    }
}

TEST_F(ScanoutTest, ScanOutSizeComesFromTheVariableOrTheSmallestConnector)
{
    struct Case {
        const char *what;
        const char *connectors;
        const char *fb_mode; // LVGL_DRM_FB_MODE; null: unset
        int width, height;
    } const cases[] = {
        {"the variable", "1280x720;1920x1080", "800x480", 800, 480},
        {"the variable, unchecked", "1280x720", "0x-3", 0, -3},
        {"a width only is ignored", "1280x720", "800", 1280, 720},
        {"a smaller connector", "1920x1080;1280x800", nullptr, 1280, 800},
        {"both values together", "1920x1080;1280x1200", nullptr, 1280, 1200},
        {"larger connectors change nothing", "1920x1080;2560x1440", nullptr, 1920, 1080},
        {"the first that is smaller", "1920x1080;1280x800;1600x900", nullptr, 1280, 800},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        use_connectors(c.connectors);
        ASSERT_EQ(init(), 0);
        // Zeroed because drm_setup_fb_mode keeps a size already set.
        pdev->fb_width = 0;
        pdev->fb_height = 0;
        set_env("LVGL_DRM_FB_MODE", c.fb_mode);
        drm_setup_fb_mode(pdev);
        EXPECT_EQ(pdev->fb_width, c.width);
        EXPECT_EQ(pdev->fb_height, c.height);
        unsetenv("LVGL_DRM_FB_MODE");
        drm_deinit();
    }
}

TEST_F(ScanoutTest, ScanOutSizeOnceSetStays)
{
    ASSERT_EQ(init(), 0);
    pdev->fb_width = 640;
    pdev->fb_height = 360;
    setenv("LVGL_DRM_FB_MODE", "800x480", 1);
    // A size already set is kept even with the variable present.
    drm_setup_fb_mode(pdev);
    EXPECT_EQ(pdev->fb_width, 640);
    EXPECT_EQ(pdev->fb_height, 360);
}

// Without the clamp, a scan-out size beyond the mode makes the plane update show more
// than the buffer holds (the kernel refuses it) and the black fill run past the end.
TEST_F(ScanoutTest, ScanOutSizeIsKeptWithinTheMode)
{
    struct Case {
        const char *what;
        const char *connectors;
        const char *fb_mode;
        int width, height;
    } const cases[] = {
        {"a narrower but taller connector", "1920x1080;1280x1200", nullptr, 1280, 1080},
        {"a variable beyond the mode", "1280x720", "4000x3000", 1280, 720},
        {"a variable taller only", "1280x720", "640x1000", 640, 720},
        {"zero and negative", "1280x720", "-5x0", 1280, 720},
        {"a variable within the mode", "1280x720", "640x480", 640, 480},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        use_connectors(c.connectors);
        set_env("LVGL_DRM_FB_MODE", c.fb_mode);
        ASSERT_EQ(init(), 0);
        int width = 0, height = 0;
        getdrmresolve(&width, &height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);

        CapturedOutput out = capture_output(
            [] {
                // Shows the current UI buffer, then turns the screen off, which leaves the black
                // buffer on the plane.
                setdrmdisp(getdrmdisp());
                drm_screen_off();
            },
            Captured::out_and_err);
        EXPECT_EQ(out.err, "");
        DrmSimPlaneState plane;
        ASSERT_TRUE(drm_sim_plane_state(pdev->plane_id, &plane));
        EXPECT_EQ(plane.fb_id, pdev->ui_bo[0]->fb_id) << "the black buffer";
        // Plane source sizes are 16.16 fixed point, hence the shift.
        EXPECT_EQ(plane.src_w, static_cast<uint32_t>(c.width) << 16);
        EXPECT_EQ(plane.src_h, static_cast<uint32_t>(c.height) << 16);
        drm_deinit();
    }
}
