// Dumb buffers that a client keeps itself: no record, no framebuffer; the client hands
// back what it was given.

#include "scanout_internal.h"
#include "scanout_scope.h"

#include <string.h>
#include <sys/mman.h>

namespace {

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
    // req.offset is the value the kernel returned for mapping this buffer through the device
    // descriptor.
    void *map = mmap64(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd,
                       static_cast<off64_t>(req.offset));
    if (map == MAP_FAILED)
        scanout_fail("failed to mmap buffer\n");
    return map;
}

} // namespace

// Creates a dumb buffer, exports it as a DMA-BUF descriptor and maps it. Returns the mapping, or
// NULL with the buffer destroyed and the export closed. The handle, size and descriptor are what
// scanout_buf_destroy takes back, and they may already be written when NULL is returned.
void *scanout_buf_alloc(int width, int height, int bpp, int *dma_fd, uint32_t *handle,
                        uint32_t *size, uint32_t flags)
{
    if (pdev == NULL)
        return NULL;
    const int fd = pdev->fd;
    struct drm_mode_create_dumb req;
    memset(&req, 0, sizeof(req));
    req.width = static_cast<uint32_t>(width);
    req.height = static_cast<uint32_t>(height);
    req.bpp = static_cast<uint32_t>(bpp);
    req.flags = flags;
    if (drmIoctl(fd, DRM_IOCTL_MODE_CREATE_DUMB, &req) != 0) {
        scanout_fail("failed to create dumb buffer\n");
        return NULL;
    }
    // Destroys the buffer on any later failure, reading req.handle at that time; the handle stays
    // as the create request set it.
    scanout_scope_exit destroy([fd, &req] { scanout_destroy_dumb(fd, req.handle); });
    const uint32_t bytes = static_cast<uint32_t>(req.size);
    if (handle != NULL)
        *handle = req.handle;
    if (size != NULL)
        *size = bytes;

    const int exported = scanout_export(fd, req.handle);
    if (exported < 0) {
        scanout_fail("handle_to_fd failed\n");
        return NULL;
    }
    // Closes the export if mapping fails. Guards run in reverse order, so the descriptor closes
    // before the buffer is destroyed.
    scanout_scope_exit close_export([exported] { scanout_close_fd(exported); });
    if (dma_fd != NULL)
        *dma_fd = exported;
    void *map = map_dumb(fd, req.handle, bytes);
    if (map == MAP_FAILED)
        return NULL;
    close_export.dismiss();
    destroy.dismiss();
    return map;
}

// Releases in reverse order of creation. Returns 0 only when the destroy request succeeds, and -1
// without a device or a mapping, in which case nothing is released.
int scanout_buf_destroy(int dma_fd, uint32_t handle, void *addr, uint32_t size)
{
    if (pdev == NULL || addr == NULL)
        return -1;
    munmap(addr, size);
    const int ret = scanout_destroy_dumb(pdev->fd, handle);
    if (ret != 0)
        scanout_fail("failed to destory dumb\n");
    scanout_close_fd(dma_fd);
    return ret != 0 ? -1 : 0;
}
