#pragma once
// Direct DRM output: shows pictures on a DRM/KMS primary plane from two ARGB8888
// dumb buffers, without the media framework.
//
// One device at a time, one client thread at a time; the module starts no thread and
// takes no lock. Failures are written as fixed texts to standard error, progress lines
// to standard output, and debug lines ("DRM_DEBUG: <function>(<line>) ...") to
// standard output while the environment variable MJPG_DRM_DEBUG is set.
//
// A client's order: drm_init (on -1 call nothing else); once getdrmresolve and
// getdrmwstride; per frame getdrmdisp, draw the scan-out rectangle from the top-left
// corner of that buffer at the row stride, setdrmdisp with it; drm_screen_off and
// drm_screen_on as needed; drm_deinit at the end.
//
// The scan-out size never exceeds the UI buffers: set-up clamps it to the chosen
// mode, so the black fill and every plane update stay inside the buffer, whatever
// LVGL_DRM_FB_MODE or the other connectors ask for.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct drm_dev;

// A dumb buffer shown on a plane. Clients receive pointers to it and whole copies of
// it; the module owns it.
struct drm_bo {
    int fd;            // the DRM device descriptor the buffer belongs to
    void *ptr;         // CPU mapping of the whole buffer, read-write, shared; NULL if unmapped
    uint32_t size;     // bytes: the low 32 bits of the kernel's size
    uint32_t reserved; // always 0
    uint32_t pitch;    // bytes per row, as the kernel returns it
    uint32_t handle;   // GEM handle; 0 = none
    uint32_t fb_id;    // framebuffer id; 0 = none
    int buf_fd;        // exported DMA-BUF descriptor; greater than 0 = open
};

// ---- Device ------------------------------------------------------------------------
// Opens the DRM device ("/dev/dri/card0" when libdrm's own open finds none), picks
// connector, mode, CRTC and primary plane, creates the two UI buffers of the mode's
// size. bpp and rot are stored and reported back, never applied. 0, or -1 with
// nothing left open.
int drm_init(int bpp, int rot);
// Releases everything drm_init made; without a device it does nothing. Always 0.
int drm_deinit(void);

// ---- Buffers of a client's own ------------------------------------------------------
// A dumb buffer of width x height at bpp bits, exported and mapped: returns the
// mapping, or NULL (also without a device). Writes the DMA-BUF descriptor, the GEM
// handle and the byte size through the pointers that are not NULL; they are valid only
// when a mapping is returned. The client hands them back to scanout_buf_destroy.
void *scanout_buf_alloc(int width, int height, int bpp, int *dma_fd, uint32_t *handle,
                        uint32_t *size, uint32_t flags);
// Unmaps, destroys the dumb buffer and closes dma_fd when it is greater than 0. -1
// without a device or with addr NULL (nothing released then), or when the kernel
// refuses the destroy request; else 0.
int scanout_buf_destroy(int dma_fd, uint32_t handle, void *addr, uint32_t size);

// Releases a buffer object: framebuffer, mapping, dumb buffer, descriptor, record.
// Without the device record (dev NULL) the requests go to the buffer's own `fd`, and
// the mapping is released all the same.
void bo_destroy(struct drm_dev *dev, struct drm_bo *bo);

// 1 when the plane's "type" property says primary (overlay); a plane without that
// property counts as overlay.
int drm_plane_is_primary(struct drm_dev *dev, uint32_t plane_id);
int drm_plane_is_overlay(struct drm_dev *dev, uint32_t plane_id);

// ---- Display API (between drm_init and drm_deinit) -----------------------------------
// The scan-out size: the rectangle shown on the plane, from its top-left corner.
void getdrmresolve(int *width, int *height);
// Row stride of the UI buffers in pixels (pitch / 4).
int getdrmwstride(void);
void getdrmdispbpp(int *bpp);
int getdrmrot(void);
// Makes the other UI buffer current while the screen is on (after set-up: 1, 0, 1, ...)
// and returns it; while the screen is off the current one stays.
struct drm_bo *getdrmdisp(void);
// The current UI buffer's CPU address.
void getdrmdispbuff(char **buff);
// Copies the current UI buffer's record and writes the scan-out size. Always 0.
int getdrmdispinfo(struct drm_bo *bo, int *width, int *height);
// Shows a buffer from getdrmdisp on the primary plane; nothing while the screen is off
// or without a device.
void setdrmdisp(struct drm_bo *bo);
// Screen off: a black buffer on the plane, presenting stops. -1 when already off.
int drm_screen_off(void);
// Screen on: the current buffer back on the plane, presenting resumes. -1 when on.
int drm_screen_on(void);
// 1 when a device is open and marked invalid; nothing marks it yet, so 0.
int drm_invalide(void);

// The same for two video buffers on a video plane. Set-up creates neither, so
// getdrmvideodisp returns NULL and the others write nothing and show nothing.
struct drm_bo *getdrmvideodisp(void);
void getdrmvideodispbuff(char **buff);
int getdrmvideodispinfo(struct drm_bo *bo, int *width, int *height);
void setdrmvideodisp(struct drm_bo *bo);
int getdrmvideowstride(void);
// Fills both video buffers black and shows them.
void drmvideodispblack(void);

#ifdef __cplusplus
}
#endif
