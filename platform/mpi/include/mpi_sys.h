#pragma once
// System control: start-up and shutdown of the media framework, DMA buffers.

#include "mpi_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Starts the framework. Every other operation fails with a code until this succeeds.
// A second call while running succeeds and changes nothing.
RK_S32 RK_MPI_SYS_Init(void);

// Stops every module (sensors, output, ...) and frees every buffer block and its
// descriptor. Fails with RK_ERR_SYS_NOTREADY when the framework is not running.
RK_S32 RK_MPI_SYS_Exit(void);

// Allocates a DMA buffer block of `len` bytes into *blk. Names and zone are kept for
// diagnostics only and may be null.
RK_S32 RK_MPI_SYS_MmzAlloc(MB_BLK *blk, const RK_CHAR *mmb_name, const RK_CHAR *zone_name,
                           RK_U32 len);

// Frees a block from RK_MPI_SYS_MmzAlloc; an unknown or already freed handle gets
// RK_ERR_MB_UNEXIST.
RK_S32 RK_MPI_SYS_MmzFree(MB_BLK blk);

#ifdef __cplusplus
}
#endif
