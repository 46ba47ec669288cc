// Dumb buffers that a client keeps itself: no record, no framebuffer; the client hands
// back what it was given.

#include "scanout_internal.h"

#include <string.h>
#include <sys/mman.h>

namespace {

void destroy_dumb(int fd, uint32_t handle)
{
    struct drm_mode_destroy_dumb req;
    memset(&req, 0, sizeof(req));
    req.handle = handle;
    drmIoctl(fd, DRM_IOCTL_MODE_DESTROY_DUMB, &req);
}

int export_dumb(int fd, uint32_t handle, int *dma_fd)
{
    struct drm_prime_handle prime;
    memset(&prime, 0, sizeof(prime));
    prime.handle = handle;
    prime.fd = -1;
    if (drmIoctl(fd, DRM_IOCTL_PRIME_HANDLE_TO_FD, &prime) != 0)
        return -1;
    *dma_fd = scanout_fd_off_zero(prime.fd);
    return 0;
}

// The mapping of an exported buffer, or MAP_FAILED after the named failure.
void *map_dumb(int fd, uint32_t handle, uint32_t size)
{
    struct drm_mode_map_dumb req;
    memset(&req, 0, sizeof(req));
    req.handle = handle;
    if (drmIoctl(fd, DRM_IOCTL_MODE_MAP_DUMB, &req) != 0) {
        scanout_fail("failed to create map dumb\n");
        return MAP_FAILED;
    }
    void *map = mmap64(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd,
                       static_cast<off64_t>(req.offset));
    if (map == MAP_FAILED)
        scanout_fail("failed to mmap buffer\n");
    return map;
}

} // namespace

void *scanout_buf_alloc(int width, int height, int bpp, int *dma_fd, uint32_t *handle,
                        uint32_t *size, uint32_t flags)
{
    if (pdev == NULL)
        return NULL;
    struct drm_mode_create_dumb req;
    memset(&req, 0, sizeof(req));
    req.width = static_cast<uint32_t>(width);
    req.height = static_cast<uint32_t>(height);
    req.bpp = static_cast<uint32_t>(bpp);
    req.flags = flags;
    if (drmIoctl(pdev->fd, DRM_IOCTL_MODE_CREATE_DUMB, &req) != 0) {
        scanout_fail("failed to create dumb buffer\n");
        return NULL;
    }
    const uint32_t bytes = static_cast<uint32_t>(req.size);
    if (handle != NULL)
        *handle = req.handle;
    if (size != NULL)
        *size = bytes;

    int exported = -1;
    if (export_dumb(pdev->fd, req.handle, &exported) != 0) {
        scanout_fail("handle_to_fd failed\n");
        destroy_dumb(pdev->fd, req.handle);
        return NULL;
    }
    if (dma_fd != NULL)
        *dma_fd = exported;
    void *map = map_dumb(pdev->fd, req.handle, bytes);
    if (map == MAP_FAILED) {
        scanout_close_fd(exported);
        destroy_dumb(pdev->fd, req.handle);
        return NULL;
    }
    return map;
}

int scanout_buf_destroy(int dma_fd, uint32_t handle, void *addr, uint32_t size)
{
    if (pdev == NULL || addr == NULL)
        return -1;
    munmap(addr, size);
    struct drm_mode_destroy_dumb req;
    memset(&req, 0, sizeof(req));
    req.handle = handle;
    const int ret = drmIoctl(pdev->fd, DRM_IOCTL_MODE_DESTROY_DUMB, &req);
    if (ret != 0)
        scanout_fail("failed to destory dumb\n");
    scanout_close_fd(dma_fd);
    return ret != 0 ? -1 : 0;
}
