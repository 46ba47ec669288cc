#pragma once
// Buffer blocks: handle <-> DMA-buf descriptor <-> CPU address.
//
// The descriptor and the mapping belong to the block: callers must neither close the
// descriptor nor unmap the address; both stay valid until the block is freed.

#include "mpi_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// The block's DMA-buf descriptor, or a negative code for an unknown handle.
RK_S32 RK_MPI_MB_Handle2Fd(MB_BLK blk);

// The block's CPU address, or null for an unknown handle.
RK_VOID *RK_MPI_MB_Handle2VirAddr(MB_BLK blk);

// The block that holds `addr` (any address inside a block finds it), or null.
MB_BLK RK_MPI_MB_VirAddr2Handle(RK_VOID *addr);

// The block's size in bytes, 0 for an unknown handle.
RK_U64 RK_MPI_MB_GetSize(MB_BLK blk);

// Destroys a buffer pool. No pool can be created through this interface, so every
// id is unknown: RK_ERR_MB_UNEXIST (RK_ERR_MB_ILLEGAL_PARAM for MB_INVALID_POOLID).
RK_S32 RK_MPI_MB_DestroyPool(MB_POOL pool);

#ifdef __cplusplus
}
#endif
