// KMS objects of the simulated device: resources, connectors, encoders, CRTCs, planes
// and their properties, capabilities, and the layouts that tests and tools give.

#include "drm_sim_fixture.h"

#include "fault_inject.h"

#include <cerrno>
#include <cstring>
#include <drm_fourcc.h>
#include <string>

namespace {

// Copies a libdrm id array into a vector so a whole list can be compared in one EXPECT_EQ.
std::vector<uint32_t> ids(const uint32_t *list, int count)
{
    return std::vector<uint32_t>(list, list + count);
}

// Parallel vectors: index i of names, values and ids describes the same property, in the order the
// object reports them.
struct NamedProps {
    std::vector<std::string> names;
    std::vector<uint64_t> values;
    std::vector<uint32_t> ids;
};

// Reads every property of a plane with its name, value and id; an empty result when the object's
// property list is refused.
NamedProps plane_props(int fd, uint32_t plane_id)
{
    NamedProps named;
    drmModeObjectProperties *props =
        drmModeObjectGetProperties(fd, plane_id, DRM_MODE_OBJECT_PLANE);
    if (props == nullptr)
        return named;
    for (uint32_t i = 0; i < props->count_props; ++i) {
        drmModePropertyRes *prop = drmModeGetProperty(fd, props->props[i]);
        // A property whose record cannot be fetched is named "?", which keeps the three vectors
        // the same length.
        named.names.push_back(prop != nullptr ? prop->name : "?");
        named.values.push_back(props->prop_values[i]);
        named.ids.push_back(props->props[i]);
        drmModeFreeProperty(prop);
    }
    drmModeFreeObjectProperties(props);
    return named;
}

// Lists plane ids in the order the device reports them; empty when the request fails.
std::vector<uint32_t> listed_planes(int fd)
{
    drmModePlaneRes *res = drmModeGetPlaneResources(fd);
    std::vector<uint32_t> planes;
    if (res != nullptr)
        planes.assign(res->planes, res->planes + res->count_planes);
    drmModeFreePlaneResources(res);
    return planes;
}

} // namespace

// Semicolons separate outputs, an empty entry is a disconnected one, and commas separate an
// output's modes. The asserted ids follow the index: connector 60+i, CRTC 40+i, and possible_crtcs
// bit i (entry 2 gives 4). Each output also gets a primary plane then an overlay plane, with ids
// 70+n, so the fifth plane is 74.
TEST(DrmSimLayoutText, BuildsOneOutputPerConnectorEntry)
{
    DrmSimLayout layout;
    ASSERT_TRUE(drm_sim_layout_from_text("1280x720;;1920x1080,800x480", &layout));
    ASSERT_EQ(layout.connectors.size(), 3u);
    EXPECT_EQ(layout.connectors[0].id, 60u);
    EXPECT_TRUE(layout.connectors[0].connected);
    EXPECT_FALSE(layout.connectors[1].connected);
    EXPECT_EQ(layout.connectors[1].encoder_id, 0u);
    ASSERT_EQ(layout.connectors[2].modes.size(), 2u);
    EXPECT_EQ(layout.connectors[2].modes[1].width, 800);
    EXPECT_EQ(layout.encoders[2].crtc_id, 42u);
    EXPECT_EQ(layout.encoders[2].possible_crtcs, 4u);
    EXPECT_EQ(layout.crtcs[2].mode.width, 1920);
    EXPECT_EQ(layout.crtcs[1].mode.width, 0) << "a CRTC without a connected output is off";
    ASSERT_EQ(layout.planes.size(), 6u);
    EXPECT_EQ(layout.planes[4].id, 74u);
    EXPECT_EQ(layout.planes[4].type, DRM_PLANE_TYPE_PRIMARY);
    EXPECT_EQ(layout.planes[5].type, DRM_PLANE_TYPE_OVERLAY);
}

TEST(DrmSimLayoutText, RefusesTextsThatAreNoLayout)
{
    // Each text lacks something a layout needs: a height, digits, a non-zero width or a single x
    // separator. The last two give an oversized width and eleven outputs.
    const char *const texts[] = {"1280",
                                 "1280x",
                                 "axb",
                                 "0x720",
                                 "1280x720x",
                                 "70000x10",
                                 "1x1;1x1;1x1;1x1;1x1;1x1;1x1;1x1;1x1;1x1;1x1"};
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        DrmSimLayout layout;
        // The marker checks that a refused text leaves the caller's layout untouched.
        layout.zpos_name = "kept";
        EXPECT_FALSE(drm_sim_layout_from_text(text, &layout));
        EXPECT_EQ(layout.zpos_name, "kept");
    }
}

// The default layout gives two outputs, and a fresh reset holds no framebuffers.
TEST_F(DrmSimTest, ResourcesListTheLayoutsObjects)
{
    int fd = open_device();
    drmModeRes *res = drmModeGetResources(fd);
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(ids(res->crtcs, res->count_crtcs), (std::vector<uint32_t>{40, 41}));
    EXPECT_EQ(ids(res->encoders, res->count_encoders), (std::vector<uint32_t>{50, 51}));
    EXPECT_EQ(ids(res->connectors, res->count_connectors), (std::vector<uint32_t>{60, 61}));
    EXPECT_EQ(res->count_fbs, 0);
    EXPECT_EQ(res->max_width, 4096u);
    drmModeFreeResources(res);
}

TEST_F(DrmSimTest, ConnectorRecordsCarryTheirModesAndState)
{
    // The lambda runs at once; the parse result is ignored, and a disconnected connector 62 with
    // one mode is appended.
    use_layout([] {
        DrmSimLayout layout;
        drm_sim_layout_from_text("1280x720;1920x1080,1280x800,1280x720;", &layout);
        layout.connectors.push_back({62, false, {{800, 480}}, 0, {}});
        return layout;
    }());
    int fd = open_device();
    drmModeConnector *conn = drmModeGetConnector(fd, 61);
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(conn->connection, DRM_MODE_CONNECTED);
    EXPECT_EQ(conn->encoder_id, 51u);
    ASSERT_EQ(conn->count_modes, 3);
    EXPECT_EQ(conn->modes[1].hdisplay, 1280);
    EXPECT_EQ(conn->modes[1].vdisplay, 800);
    EXPECT_STREQ(conn->modes[1].name, "1280x800");
    // The first mode listed is reported at 60 Hz and flagged preferred.
    EXPECT_EQ(conn->modes[0].vrefresh, 60u);
    EXPECT_NE(conn->modes[0].type & DRM_MODE_TYPE_PREFERRED, 0u);
    drmModeFreeConnector(conn);

    // The layout gives 62 a mode, yet a disconnected connector reports none.
    conn = drmModeGetConnector(fd, 62);
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(conn->connection, DRM_MODE_DISCONNECTED);
    EXPECT_EQ(conn->count_modes, 0);
    drmModeFreeConnector(conn);
    // errno is cleared first so the ENOENT comes from this lookup of id 0.
    errno = 0;
    EXPECT_EQ(drmModeGetConnector(fd, 0), nullptr);
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(DrmSimTest, EncodersAndCrtcsTellTheirBinding)
{
    int fd = open_device();
    drmModeEncoder *enc = drmModeGetEncoder(fd, 51);
    ASSERT_NE(enc, nullptr);
    EXPECT_EQ(enc->crtc_id, 41u);
    // Bit 1 stands for CRTC index 1, that is 41.
    EXPECT_EQ(enc->possible_crtcs, 2u);
    drmModeFreeEncoder(enc);
    EXPECT_EQ(drmModeGetEncoder(fd, 0), nullptr);

    drmModeCrtc *crtc = drmModeGetCrtc(fd, 41);
    ASSERT_NE(crtc, nullptr);
    EXPECT_EQ(crtc->crtc_id, 41u);
    EXPECT_TRUE(crtc->mode_valid);
    EXPECT_EQ(crtc->mode.hdisplay, 1920);
    EXPECT_EQ(crtc->buffer_id, 0u);
    drmModeFreeCrtc(crtc);
    EXPECT_EQ(drmModeGetCrtc(fd, 0), nullptr);
    EXPECT_EQ(errno, ENOENT);
}

// open_node skips the universal-planes cap, so primaries 70 and 72 stay hidden until it is set.
TEST_F(DrmSimTest, PrimaryPlanesAreListedOnlyWithUniversalPlanes)
{
    int fd = open_node();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(listed_planes(fd), (std::vector<uint32_t>{71, 73}));
    ASSERT_EQ(drmSetClientCap(fd, DRM_CLIENT_CAP_UNIVERSAL_PLANES, 1), 0);
    EXPECT_EQ(listed_planes(fd), (std::vector<uint32_t>{70, 71, 72, 73}));
    DrmSimCaps caps;
    ASSERT_TRUE(drm_sim_caps(fd, &caps));
    EXPECT_TRUE(caps.universal_planes);
    EXPECT_FALSE(caps.atomic);
    drmClose(fd);
    // After drmClose the descriptor is no longer known to the simulator.
    EXPECT_FALSE(drm_sim_caps(fd, &caps));
}

// Each refused cap gives its own errno; an unknown cap number fails too. The plane list stays
// overlays only.
TEST_F(DrmSimTest, CapabilitiesThatTheLayoutRefusesAreRefused)
{
    DrmSimLayout layout = drm_sim_default_layout();
    layout.universal_planes = false;
    layout.atomic = false;
    use_layout(layout);
    int fd = open_node();
    EXPECT_EQ(drmSetClientCap(fd, DRM_CLIENT_CAP_UNIVERSAL_PLANES, 1), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(drmSetClientCap(fd, DRM_CLIENT_CAP_ATOMIC, 1), -1);
    EXPECT_EQ(errno, EOPNOTSUPP);
    EXPECT_EQ(drmSetClientCap(fd, 99, 1), -1);
    EXPECT_EQ(listed_planes(fd), (std::vector<uint32_t>{71, 73}));
    drmClose(fd);
}

// Setting atomic also turns universal planes on.
TEST_F(DrmSimTest, AtomicClientsGetUniversalPlanesWithIt)
{
    int fd = open_node();
    EXPECT_EQ(drmSetClientCap(fd, DRM_CLIENT_CAP_ATOMIC, 1), 0);
    DrmSimCaps caps;
    ASSERT_TRUE(drm_sim_caps(fd, &caps));
    EXPECT_TRUE(caps.atomic);
    EXPECT_TRUE(caps.universal_planes);
    drmClose(fd);
}

TEST_F(DrmSimTest, PlanePropertiesGiveTypeAndStackingOrder)
{
    DrmSimLayout layout = drm_sim_default_layout();
    // Clearing the second plane's type drops its "type" property altogether.
    layout.planes[1].type = kDrmSimNoType;
    use_layout(layout);
    int fd = open_device();
    NamedProps primary = plane_props(fd, 70);
    // Order is type, FB_ID, CRTC_ID, then the stacking property. A fresh plane has no framebuffer,
    // no CRTC and stacking 0.
    EXPECT_EQ(primary.names, (std::vector<std::string>{"type", "FB_ID", "CRTC_ID", "ZPOS"}));
    EXPECT_EQ(primary.values, (std::vector<uint64_t>{DRM_PLANE_TYPE_PRIMARY, 0, 0, 0}));
    EXPECT_EQ(plane_props(fd, 71).names, (std::vector<std::string>{"FB_ID", "CRTC_ID", "ZPOS"}));

    drmModePropertyRes *type = drmModeGetProperty(fd, primary.ids[0]);
    ASSERT_NE(type, nullptr);
    EXPECT_TRUE(drm_property_type_is(type, DRM_MODE_PROP_ENUM));
    EXPECT_NE(type->flags & DRM_MODE_PROP_IMMUTABLE, 0u);
    // Three enum entries, with index 1 named "Primary" to match DRM_PLANE_TYPE_PRIMARY.
    ASSERT_EQ(type->count_enums, 3);
    EXPECT_STREQ(type->enums[1].name, "Primary");
    drmModeFreeProperty(type);

    const uint32_t zpos = primary.ids[3];
    // Stacking 3 is accepted and shows in the simulator's plane state; 8 is out of range. The
    // immutable type refuses any write, and a wrong object type gives -ENOENT.
    EXPECT_EQ(drmModeObjectSetProperty(fd, 70, DRM_MODE_OBJECT_PLANE, zpos, 3), 0);
    DrmSimPlaneState state;
    ASSERT_TRUE(drm_sim_plane_state(70, &state));
    EXPECT_EQ(state.zpos, 3u);
    EXPECT_EQ(drmModeObjectSetProperty(fd, 70, DRM_MODE_OBJECT_PLANE, zpos, 8), -EINVAL);
    EXPECT_EQ(drmModeObjectSetProperty(fd, 70, DRM_MODE_OBJECT_PLANE, primary.ids[0], 0), -EINVAL);
    EXPECT_EQ(drmModeObjectSetProperty(fd, 70, DRM_MODE_OBJECT_CRTC, zpos, 1), -ENOENT);
    EXPECT_EQ(drmModeObjectGetProperties(fd, 70, DRM_MODE_OBJECT_CONNECTOR), nullptr);
    EXPECT_EQ(drmModeGetProperty(fd, 1), nullptr);
}

// The layout names the stacking property; an empty name leaves it out.
TEST_F(DrmSimTest, StackingPropertyTakesTheLayoutsName)
{
    DrmSimLayout layout = drm_sim_default_layout();
    layout.zpos_name = "zpos";
    use_layout(layout);
    int fd = open_device();
    EXPECT_EQ(plane_props(fd, 72).names.back(), "zpos");
    layout.zpos_name = "";
    use_layout(layout);
    // Reopened after the reset; both descriptors stay in fds_ and are closed in TearDown.
    fd = open_device();
    EXPECT_EQ(plane_props(fd, 72).names, (std::vector<std::string>{"type", "FB_ID", "CRTC_ID"}));
}

// Faults are keyed by the libdrm function's name.
TEST_F(DrmSimTest, RecordGettersFailWithTheArmedCode)
{
    int fd = open_device();
    const char *const ops[] = {"drmModeGetResources",        "drmModeGetConnector",
                               "drmModeGetEncoder",          "drmModeGetCrtc",
                               "drmModeGetPlaneResources",   "drmModeGetPlane",
                               "drmModeObjectGetProperties", "drmModeGetProperty"};
    // Each getter is armed once with EIO.
    for (const char *op : ops)
        fault_inject(op, EIO);
    errno = 0;
    EXPECT_EQ(drmModeGetResources(fd), nullptr);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(drmModeGetConnector(fd, 60), nullptr);
    EXPECT_EQ(drmModeGetEncoder(fd, 50), nullptr);
    EXPECT_EQ(drmModeGetCrtc(fd, 40), nullptr);
    EXPECT_EQ(drmModeGetPlaneResources(fd), nullptr);
    EXPECT_EQ(drmModeGetPlane(fd, 70), nullptr);
    EXPECT_EQ(drmModeObjectGetProperties(fd, 70, DRM_MODE_OBJECT_PLANE), nullptr);
    EXPECT_EQ(drmModeGetProperty(fd, 74), nullptr);
    // Every armed fault was taken once, so the next plane lookup succeeds.
    EXPECT_EQ(fault_pending(), 0u);
    drmModePlane *plane = drmModeGetPlane(fd, 70);
    EXPECT_NE(plane, nullptr);
    drmModeFreePlane(plane);
}
