// Device set-up and teardown: open, choose the KMS objects, create the two UI buffers;
// and release all of it in reverse order, after a failure as at the end.

#include "scanout_internal.h"
#include "scanout_scope.h"

#include "sysroot.h"

#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct drm_dev *pdev = NULL;

namespace {

constexpr int kUiBuffers = 2;
constexpr uint64_t kPrimaryZpos = 1;
constexpr char kSetup[] = "drm_setup"; // the set-up steps' debug lines are drm_setup's

// The KMS records of one set-up; the mode lies inside the connector record.
struct kms_choice {
    drmModeConnector *conn;
    drmModeModeInfo *mode;
    drmModeCrtc *crtc;
    drmModePlane *plane;
};

// libdrm's own search first; it finds nothing when named no driver, so the board's
// device node follows.
int open_device(void)
{
    int fd = drmOpen(NULL, NULL);
    if (fd < 0)
        fd = open(sysroot_path("/dev/dri/card0").c_str(), O_RDWR);
    return fd < 0 ? fd : scanout_fd_off_zero(fd);
}

bool step_failed(const char *text)
{
    scanout_fail(text);
    return false;
}

// Resources, connector, mode, CRTC, plane: each step ends set-up with its message.
bool choose_kms_objects(struct drm_dev *dev, kms_choice *c)
{
    dev->res = drmModeGetResources(dev->fd);
    if (dev->res == NULL)
        return step_failed("drm get resource failed\n");
    c->conn = drm_find_best_connector(dev);
    if (c->conn == NULL)
        return step_failed("drm find connector failed\n");
    SCANOUT_DEBUG_AS(kSetup, "Best connector id: %d\n", c->conn->connector_id);
    c->mode = drm_find_best_mode(dev, c->conn);
    if (c->mode == NULL)
        return step_failed("drm find mode failed\n");
    SCANOUT_DEBUG_AS(kSetup, "Best mode: %dx%d\n", c->mode->hdisplay, c->mode->vdisplay);
    c->crtc = drm_find_best_crtc(dev, c->conn);
    if (c->crtc == NULL)
        return step_failed("drm find crtc failed\n");
    SCANOUT_DEBUG_AS(kSetup, "Best crtc: %d\n", c->crtc->crtc_id);
    c->plane = drm_find_best_plane(dev, c->crtc);
    if (c->plane == NULL)
        return step_failed("drm find plane failed\n");
    return true;
}

bool create_ui_buffers(struct drm_dev *dev, const drmModeModeInfo *mode)
{
    for (int i = 0; i < kUiBuffers; ++i) {
        dev->ui_bo[i] = bo_create(dev, mode->hdisplay, mode->vdisplay, DRM_FORMAT_ARGB8888);
        if (dev->ui_bo[i] == NULL) {
            fprintf(stderr, "create dumb bo %d failed\n", i);
            return false;
        }
        SCANOUT_DEBUG_AS(kSetup, "Created dumb bo fb: %d\n", dev->ui_bo[i]->fb_id);
    }
    return true;
}

void keep_choice(struct drm_dev *dev, const kms_choice *c)
{
    dev->ui_index = 0;
    dev->video_index = 0;
    dev->connector_id = c->conn->connector_id;
    dev->crtc_id = c->crtc->crtc_id;
    dev->plane_id = c->plane->plane_id;
    dev->mode_width = c->mode->hdisplay;
    dev->mode_height = c->mode->vdisplay;
}

void release_choice(kms_choice *c)
{
    drmModeFreeConnector(c->conn);
    drmModeFreePlane(c->plane);
    drmModeFreeCrtc(c->crtc);
}

} // namespace

// A failed set-up leaves no record behind and nothing open: the record is released
// on every way out until the whole set-up has succeeded, the device once it is open.
int drm_init(int bpp, int rot)
{
    printf("%s bpp = %d, rot = %d\n", "drm_init", bpp, rot);
    pdev = static_cast<struct drm_dev *>(malloc(sizeof(*pdev)));
    if (pdev == NULL) {
        scanout_fail("allocate device failed\n");
        return -1;
    }
    scanout_scope_exit forget_record([] {
        free(pdev);
        pdev = NULL;
    });
    memset(pdev, 0, sizeof(*pdev));
    pdev->screen_on = 1;
    pdev->fd = open_device();
    if (pdev->fd < 0) {
        scanout_fail("drm open failed\n");
        return -1;
    }
    scanout_scope_exit close_device([] {
        if (pdev->fd > 0)
            drmClose(pdev->fd);
    });
    fcntl(pdev->fd, F_SETFD, FD_CLOEXEC);
    drmSetClientCap(pdev->fd, DRM_CLIENT_CAP_UNIVERSAL_PLANES, 1);
    alloc_fb(pdev, kUiBuffers, bpp);
    if (drm_setup(pdev) != 0) {
        scanout_fail("drm setup failed\n");
        return -1;
    }
    pdev->pfd.fd = pdev->fd;
    pdev->pfd.events = POLLIN;
    pdev->evctx.version = 4;
    pdev->evctx.page_flip_handler = drm_flip_handler;
    pdev->rot = rot;
    close_device.dismiss();
    forget_record.dismiss();
    return 0;
}

// The KMS records go whatever the outcome, before a failed set-up's drm_free.
int drm_setup(struct drm_dev *dev)
{
    scanout_scope_exit free_on_failure([dev] { drm_free(dev); });
    kms_choice c;
    memset(&c, 0, sizeof(c));
    scanout_scope_exit release_records([&c] { release_choice(&c); });
    if (!choose_kms_objects(dev, &c))
        return -1;
    configure_plane_zpos(dev, static_cast<int>(c.plane->plane_id), kPrimaryZpos);
    printf("Best plane: %d\n", c.plane->plane_id);
    if (!create_ui_buffers(dev, c.mode))
        return -1;
    keep_choice(dev, &c);
    drm_setup_fb_mode(dev);
    drm_clamp_fb_mode(dev);
    SCANOUT_DEBUG("Drm fb mode: %dx%d\n", dev->fb_width, dev->fb_height);
    free_on_failure.dismiss();
    return 0;
}

void drm_free(struct drm_dev *dev)
{
    for (int i = 0; i < kUiBuffers; ++i) {
        bo_destroy(dev, dev->ui_bo[i]);
        dev->ui_bo[i] = NULL;
        bo_destroy(dev, dev->video_bo[i]);
        dev->video_bo[i] = NULL;
    }
    if (dev->res != NULL) {
        drmModeFreeResources(dev->res);
        dev->res = NULL;
    }
    dev->connector_id = 0;
    dev->crtc_id = 0;
    dev->plane_id = 0;
    dev->video_plane_id = 0;
    dev->mode_width = 0;
    dev->mode_height = 0;
}

int drm_deinit(void)
{
    if (pdev == NULL)
        return 0;
    free_fb(pdev);
    drm_free(pdev);
    if (pdev->fd > 0)
        drmClose(pdev->fd);
    free(pdev);
    pdev = NULL;
    return 0;
}
