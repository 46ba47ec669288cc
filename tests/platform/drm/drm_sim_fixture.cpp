/*
 * Implements the fixture shared by the simulated-device tests. SetUp removes PANEL_DISPLAY_FILE,
 * clears every armed fault and resets the simulator to the default layout. TearDown closes each
 * descriptor open_device recorded, then clears faults and the variable again, so nothing carries
 * from one test into the next. The helpers wrap one dumb-buffer or framebuffer request each. They
 * return 0 or the request's own result instead of asserting, so a test can check refusals itself.
 */
#include "drm_sim_fixture.h"

#include "fault_inject.h"

#include <cstdlib>
#include <cstring>
#include <drm_fourcc.h>
#include <fcntl.h>

void DrmSimTest::SetUp()
{
    unsetenv("PANEL_DISPLAY_FILE");
    fault_clear_all();
    use_layout(drm_sim_default_layout());
}

void DrmSimTest::TearDown()
{
    // fds_ holds only descriptors from open_device; those from open_node stay the caller's to
    // close.
    for (int fd : fds_)
        drmClose(fd);
    fault_clear_all();
    unsetenv("PANEL_DISPLAY_FILE");
}

void DrmSimTest::use_layout(const DrmSimLayout &layout)
{
    // On a failed reset, ASSERT_TRUE returns only from this helper: the test is marked failed but
    // its body goes on.
    ASSERT_TRUE(drm_sim_reset(layout));
}

int DrmSimTest::open_node()
{
    return open(drm_sim_device_path().c_str(), O_RDWR | O_CLOEXEC);
}

int DrmSimTest::open_device()
{
    int fd = open_node();
    if (fd < 0)
        return -1;
    fds_.push_back(fd);
    // The cap's result is ignored, so on a layout that refuses universal planes the descriptor is
    // still returned, just without them.
    drmSetClientCap(fd, DRM_CLIENT_CAP_UNIVERSAL_PLANES, 1);
    return fd;
}

drm_mode_create_dumb DrmSimTest::create_dumb(int fd, uint32_t width, uint32_t height, uint32_t bpp)
{
    drm_mode_create_dumb req;
    std::memset(&req, 0, sizeof(req));
    req.width = width;
    req.height = height;
    req.bpp = bpp;
    // On refusal only the handle is forced to 0, the value callers test; the other fields keep
    // what was requested.
    if (drmIoctl(fd, DRM_IOCTL_MODE_CREATE_DUMB, &req) != 0)
        req.handle = 0;
    return req;
}

int DrmSimTest::map_offset(int fd, uint32_t handle, uint64_t *offset)
{
    drm_mode_map_dumb req;
    std::memset(&req, 0, sizeof(req));
    req.handle = handle;
    int ret = drmIoctl(fd, DRM_IOCTL_MODE_MAP_DUMB, &req);
    *offset = req.offset;
    return ret;
}

int DrmSimTest::destroy_dumb(int fd, uint32_t handle)
{
    drm_mode_destroy_dumb req;
    std::memset(&req, 0, sizeof(req));
    req.handle = handle;
    return drmIoctl(fd, DRM_IOCTL_MODE_DESTROY_DUMB, &req);
}

uint32_t DrmSimTest::add_fb(int fd, const drm_mode_create_dumb &buffer, uint32_t format)
{
    // Only entry 0 is given; the other three entries of each array are zero by aggregate
    // initialisation, giving a single-plane framebuffer starting at byte 0.
    const uint32_t handles[4] = {buffer.handle};
    const uint32_t pitches[4] = {buffer.pitch};
    const uint32_t offsets[4] = {0};
    uint32_t fb_id = 0;
    if (drmModeAddFB2(fd, buffer.width, buffer.height, format, handles, pitches, offsets, &fb_id,
                      0) != 0)
        return 0;
    return fb_id;
}
