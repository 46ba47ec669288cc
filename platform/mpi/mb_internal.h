#pragma once
// Buffer blocks for the stand-in's own modules (camera frames, graphics buffers).

#include "mpi_types.h"

#include <stddef.h>

// A new zero-filled block of `size` bytes backed by a memfd, or null when the
// descriptor or the mapping cannot be made.
MB_BLK mb_block_create(size_t size);

// Releases a block and its descriptor; RK_ERR_MB_UNEXIST for an unknown handle.
RK_S32 mb_block_release(MB_BLK blk);

// The block's CPU address and size, or null for an unknown handle. For the stand-in's
// own modules: unlike RK_MPI_MB_Handle2VirAddr it takes no fault meant for the user.
void *mb_block_addr(MB_BLK blk, size_t *size);

// Releases every block still alive (framework shutdown).
void mb_block_release_all();
