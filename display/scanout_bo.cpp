// Buffer objects: dumb buffers created, exported, mapped and made framebuffers as one
// step, and released in reverse order.

#include "scanout_internal.h"
#include "scanout_scope.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

namespace {

// Formats the framebuffer knows; two-plane formats put the second plane below the
// first, at the same pitch. Any other fourcc gets no plane at all.
struct fb_layout {
    uint32_t fourcc;
    int planes;
};

constexpr fb_layout kLayouts[] = {
    {DRM_FORMAT_RGB888, 1},   {DRM_FORMAT_BGR888, 1},   {DRM_FORMAT_RGBA8888, 1},
    {DRM_FORMAT_BGRA8888, 1}, {DRM_FORMAT_ABGR8888, 1}, {DRM_FORMAT_ARGB8888, 1},
    {DRM_FORMAT_RGB565, 1},   {DRM_FORMAT_BGR565, 1},   {DRM_FORMAT_RGB332, 1},
    {DRM_FORMAT_NV12, 2},     {DRM_FORMAT_NV16, 2},
};

int fb_planes(uint32_t fourcc)
{
    for (const fb_layout &layout : kLayouts)
        if (layout.fourcc == fourcc)
            return layout.planes;
    return 0;
}

// The allocation of each format: 32 bits a pixel at full height, except the 8-bit
// two-plane formats, whose chroma rows follow the luma rows in the same buffer (half
// as many for NV12, as many for NV16).
struct dumb_size {
    uint32_t fourcc;
    uint32_t bpp;
    int64_t height_num, height_den;
};

constexpr dumb_size kDumbSizes[] = {
    {DRM_FORMAT_NV12, 8, 3, 2},
    {DRM_FORMAT_NV16, 8, 2, 1},
};

void dumb_request(int width, int height, uint32_t fourcc, struct drm_mode_create_dumb *req)
{
    memset(req, 0, sizeof(*req));
    req->width = static_cast<uint32_t>(width);
    req->height = static_cast<uint32_t>(height);
    req->bpp = 32;
    for (const dumb_size &size : kDumbSizes)
        if (size.fourcc == fourcc) {
            req->bpp = size.bpp;
            req->height = static_cast<uint32_t>(height * size.height_num / size.height_den);
        }
}

int add_fb(struct drm_dev *dev, struct drm_bo *bo, int width, int height, uint32_t fourcc)
{
    uint32_t handles[4] = {0, 0, 0, 0};
    uint32_t pitches[4] = {0, 0, 0, 0};
    uint32_t offsets[4] = {0, 0, 0, 0};
    const int planes = fb_planes(fourcc);
    for (int i = 0; i < planes; ++i) {
        handles[i] = bo->handle;
        pitches[i] = bo->pitch;
        offsets[i] = i == 0 ? 0 : bo->pitch * static_cast<uint32_t>(height);
    }
    return drmModeAddFB2(dev->fd, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                         fourcc, handles, pitches, offsets, &bo->fb_id, 0);
}

} // namespace

int scanout_export(int fd, uint32_t handle)
{
    struct drm_prime_handle prime;
    memset(&prime, 0, sizeof(prime));
    prime.handle = handle;
    prime.fd = -1;
    if (drmIoctl(fd, DRM_IOCTL_PRIME_HANDLE_TO_FD, &prime) != 0)
        return -1;
    return scanout_fd_off_zero(prime.fd);
}

int scanout_destroy_dumb(int fd, uint32_t handle)
{
    struct drm_mode_destroy_dumb req;
    memset(&req, 0, sizeof(req));
    req.handle = handle;
    return drmIoctl(fd, DRM_IOCTL_MODE_DESTROY_DUMB, &req);
}

struct drm_bo *bo_create(struct drm_dev *dev, int width, int height, uint32_t fourcc)
{
    struct drm_bo *bo = static_cast<struct drm_bo *>(calloc(1, sizeof(*bo)));
    if (bo == NULL) {
        scanout_fail("allocate bo failed\n");
        return NULL;
    }
    // What the record holds so far is released with it, whichever step fails.
    scanout_scope_exit release([dev, bo] { bo_destroy(dev, bo); });
    struct drm_mode_create_dumb req;
    dumb_request(width, height, fourcc, &req);
    if (drmIoctl(dev->fd, DRM_IOCTL_MODE_CREATE_DUMB, &req) != 0) {
        scanout_fail("create dumb failed\n");
        return NULL;
    }
    bo->handle = req.handle;
    bo->buf_fd = scanout_export(dev->fd, req.handle);
    if (bo->buf_fd < 0) {
        scanout_fail("handle_to_fd failed\n");
        return NULL;
    }
    printf("%s buf_fd = %d\n", "bo_create", bo->buf_fd);

    bo->fd = dev->fd;
    bo->size = static_cast<uint32_t>(req.size);
    bo->pitch = req.pitch;
    if (bo_map(dev, bo) != 0) {
        scanout_fail("map bo failed\n");
        return NULL;
    }
    if (add_fb(dev, bo, width, height, fourcc) != 0) {
        scanout_fail("add fb failed\n");
        return NULL;
    }
    SCANOUT_DEBUG("Created bo: %d, %dx%d\n", bo->fb_id, width, height);
    release.dismiss();
    return bo;
}

int bo_map(struct drm_dev *dev, struct drm_bo *bo)
{
    struct drm_mode_map_dumb req;
    memset(&req, 0, sizeof(req));
    req.handle = bo->handle;
    int ret = drmIoctl(dev->fd, DRM_IOCTL_MODE_MAP_DUMB, &req);
    if (ret != 0)
        return ret;
    void *map = mmap64(NULL, bo->size, PROT_READ | PROT_WRITE, MAP_SHARED, dev->fd,
                       static_cast<off64_t>(req.offset));
    if (map == MAP_FAILED)
        return -1;
    bo->ptr = map;
    return 0;
}

namespace {

void release_mapping(struct drm_bo *bo)
{
    if (bo->ptr == NULL)
        return;
    drmUnmap(bo->ptr, bo->size);
    bo->ptr = NULL;
}

} // namespace

void bo_unmap(struct drm_dev *dev, struct drm_bo *bo)
{
    if (dev == NULL)
        return;
    release_mapping(bo);
}

// A client may hand in its record without the device record; the buffer's own
// descriptor then reaches the kernel, and the mapping goes all the same: the record
// is freed here, and nothing else would know of the mapping.
void bo_destroy(struct drm_dev *dev, struct drm_bo *bo)
{
    if (bo == NULL)
        return;
    const int fd = dev != NULL ? dev->fd : bo->fd;
    if (bo->fb_id != 0)
        drmModeRmFB(fd, bo->fb_id);
    release_mapping(bo);
    if (bo->handle != 0)
        scanout_destroy_dumb(fd, bo->handle);
    scanout_close_fd(bo->buf_fd);
    free(bo);
}

int alloc_fb(struct drm_dev *dev, int num, int bpp)
{
    SCANOUT_DEBUG("Alloc fb num: %d, bpp: %d\n", num, bpp);
    dev->fb_num = num;
    dev->bpp = bpp;
    return 0;
}

void free_fb(struct drm_dev *dev)
{
    SCANOUT_DEBUG("Free fb, num: %d, bpp: %d\n", dev->fb_num, dev->bpp);
    dev->fb_num = 0;
    dev->bpp = 0;
}
