#pragma once
// Internal to the scanout module: the device record and the operations its files
// share. The module reaches libdrm only through this header.

#include "scanout.h"

#include <poll.h>
#include <stdint.h>
#include <xf86drm.h>
#include <xf86drmMode.h>
#include <drm_fourcc.h>

// The one device record, allocated and zeroed by drm_init, freed by drm_deinit.
struct drm_dev {
    int fd;                      // the open DRM device
    int fb_width, fb_height;     // scan-out size, within the mode (clamped at set-up)
    int mode_width, mode_height; // the chosen mode: the UI buffers' size
    int fb_num;                  // UI buffer count, 2; shown in debug lines only
    int bpp;                     // as drm_init was given it; never applied
    drmModeRes *res;             // owned
    uint32_t connector_id;
    uint32_t crtc_id;
    uint32_t plane_id;          // primary plane of the UI buffers
    uint32_t video_plane_id;    // 0: set-up chooses none
    struct drm_bo *ui_bo[2];    // owned
    struct drm_bo *video_bo[2]; // owned; set-up creates none
    int ui_index;               // current UI buffer, 0 or 1
    int video_index;
    int flip_pending;      // non-zero while a page-flip event is awaited
    struct pollfd pfd;     // the device, POLLIN
    drmEventContext evctx; // page flips go to drm_flip_handler
    int rot;               // as drm_init was given it; never applied
    int invalid;           // reported by drm_invalide; nothing sets it
    int screen_on;         // 1 while presenting is on
};

// NULL before drm_init, after drm_deinit and after a failed drm_init.
extern struct drm_dev *pdev;

// ---- Output (scanout_log.cpp) ---------------------------------------------------------
// A debug line "DRM_DEBUG: <func>(<line>) <text>" on standard output while
// MJPG_DRM_DEBUG is set (looked up for every line).
void scanout_debug(const char *func, int line, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
#define SCANOUT_DEBUG(...) scanout_debug(__func__, __LINE__, __VA_ARGS__)
// The same from a helper, under the name of the operation it works for.
#define SCANOUT_DEBUG_AS(op, ...) scanout_debug(op, __LINE__, __VA_ARGS__)
// A fixed failure text, whole, on standard error.
void scanout_fail(const char *text);
// Closes a descriptor the module owns; 0 and negative values are never closed.
void scanout_close_fd(int fd);
// A descriptor the module was just given, moved above 0 if it is 0 (-1 if it cannot
// be moved).
int scanout_fd_off_zero(int fd);

// ---- Buffer objects (scanout_bo.cpp) ----------------------------------------------------
// The dumb buffer's DMA-BUF descriptor, above 0; -1 when the export fails, a
// descriptor 0 that cannot be moved included (it is closed then).
int scanout_export(int fd, uint32_t handle);
// The destroy request for a dumb buffer: 0, or -1 when the kernel refuses it.
int scanout_destroy_dumb(int fd, uint32_t handle);
// A mapped, exported dumb buffer with its framebuffer, or NULL with nothing left.
struct drm_bo *bo_create(struct drm_dev *dev, int width, int height, uint32_t fourcc);
int bo_map(struct drm_dev *dev, struct drm_bo *bo);
void bo_unmap(struct drm_dev *dev, struct drm_bo *bo);
int alloc_fb(struct drm_dev *dev, int num, int bpp);
void free_fb(struct drm_dev *dev);

// ---- Configuration (scanout_config.cpp) --------------------------------------------------
// Connector id from the connector file ($DRM_CONNECTOR_CFG_PATH, else
// "/tmp/drm_connector.cfg"); -1 when it is missing or empty.
int drm_get_preferred_connector(void);
// Size from "/tmp/drm_mode.cfg"; 0 with both written, or -1 with both untouched.
int drm_get_preferred_mode(int *width, int *height);
// Size from LVGL_DRM_FB_MODE; 0 with both written, or -1 with both untouched.
int drm_get_preferred_fb_mode(int *width, int *height);

// ---- Selection (scanout_select.cpp, scanout_plane.cpp) -------------------------------------
// Records returned belong to the caller; a rejected record is released inside.
drmModeConnector *drm_get_connector(struct drm_dev *dev, uint32_t connector_id);
drmModeConnector *drm_find_best_connector(struct drm_dev *dev);
// A mode inside the connector's list (valid while the connector lives).
drmModeModeInfo *drm_find_best_mode(struct drm_dev *dev, drmModeConnector *conn);
drmModeCrtc *drm_find_best_crtc(struct drm_dev *dev, drmModeConnector *conn);
drmModePlane *drm_get_plane(struct drm_dev *dev, uint32_t plane_id, int crtc_index);
drmModePlane *drm_get_video_plane(struct drm_dev *dev, uint32_t plane_id, int crtc_index);
drmModePlane *drm_find_best_plane(struct drm_dev *dev, drmModeCrtc *crtc);
drmModePlane *drm_find_video_plane(struct drm_dev *dev, drmModeCrtc *crtc);
void configure_plane_zpos(struct drm_dev *dev, int plane_id, uint64_t zpos);

// ---- Scan-out size (scanout_fb_mode.cpp) ----------------------------------------------------
// LVGL_DRM_FB_MODE, else the smallest best mode of the usable connectors, as the
// two values come together; kept when both are already set.
void drm_setup_fb_mode(struct drm_dev *dev);
// Keeps the scan-out size within the mode (a value outside 1..mode becomes the mode's).
void drm_clamp_fb_mode(struct drm_dev *dev);

// ---- Set-up and teardown (scanout_setup.cpp) ------------------------------------------------
int drm_setup(struct drm_dev *dev);
void drm_free(struct drm_dev *dev);
void drm_flip_handler(int fd, unsigned int sequence, unsigned int tv_sec, unsigned int tv_usec,
                      void *user_data);
// Handles DRM events while flip_pending is set, until a poll times out or fails.
void drm_wait_flip(struct drm_dev *dev, int timeout);

// ---- Presenting (scanout_present.cpp) ---------------------------------------------------------
// One plane update: the top-left fb_width x fb_height of the buffer, unscaled, at the
// top-left of the CRTC. "drm set plane failed" on failure; the kernel's result.
int scanout_present(uint32_t plane_id, const struct drm_bo *bo);
// Shows a buffer on a plane for setdrmdisp and setdrmvideodisp, gated by screen_on.
void scanout_show(uint32_t plane_id, const struct drm_bo *bo, const char *caller);
// fb_height rows of stride pixels from `ptr` black, within `size` bytes.
void scanout_fill_black(void *ptr, uint32_t size, int stride);
// The double-buffer index rule: the other index while the screen is on.
int scanout_next_index(int index);

// ---- One pair of buffers, for the UI and the video API (scanout_pair.cpp) -------------
// The buffer after pair[*index] while the screen is on (the current one while off),
// made current; NULL without a device or while the pair does not exist.
struct drm_bo *scanout_pair_next(struct drm_bo *const pair[2], int *index);
// What the API tells of the current buffer of a pair; a missing buffer writes nothing
// (and has stride 0).
void scanout_pair_buff(const struct drm_bo *current, char **buff);
int scanout_pair_info(const struct drm_bo *current, struct drm_bo *bo, int *width, int *height);
int scanout_pair_stride(const struct drm_bo *current);
