#pragma once
// Buffers of the 2D engine: a DMA buffer is imported once by its descriptor, then
// wrapped as an image for each operation, and released when no longer needed.

#include "rga_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Imports the buffer behind `fd` for a picture described by `param`. Returns its
// handle, or 0 when the descriptor is unknown, the description is invalid or the
// picture does not fit in the buffer. The handle keeps the buffer's memory: the
// caller may close `fd` (or free the buffer's block) afterwards; the handle stays
// valid until released.
rga_buffer_handle_t importbuffer_fd(int fd, im_handle_param_t *param);

// Gives a handle back. IM_STATUS_SUCCESS, or IM_STATUS_INVALID_PARAM for a handle
// that is not imported. An operation running on another thread with the handle
// finishes first on the buffer it started with.
IM_STATUS releasebuffer_handle(rga_buffer_handle_t handle);

// The image record of an imported buffer; nothing is checked until an operation
// uses it.
rga_buffer_t wrapbuffer_handle_t(rga_buffer_handle_t handle, int width, int height, int wstride,
                                 int hstride, int format);

#ifdef __cplusplus
}
#endif
