#pragma once
// System control: start-up and shutdown of the media framework, DMA buffers.

#include "mpi_types.h"

// One channel of one module, as a bind names its two ends.
typedef struct rkMPP_CHN_S {
    MOD_ID_E enModId;
    RK_S32 s32DevId;
    RK_S32 s32ChnId;
} MPP_CHN_S;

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
// diagnostics only and may be null. A block freed lately at the same size may lend
// its memory and descriptor to the new handle: the bytes are then what they were,
// where a fresh block is zero-filled.
RK_S32 RK_MPI_SYS_MmzAlloc(MB_BLK *blk, const RK_CHAR *mmb_name, const RK_CHAR *zone_name,
                           RK_U32 len);

// Frees a block from RK_MPI_SYS_MmzAlloc; an unknown or already freed handle gets
// RK_ERR_MB_UNEXIST. The handle is gone at once. When blocks of this size were freed
// before (a buffer allocated again and again), the memory and its descriptor wait for
// the next allocation of the size, two blocks at most; else both are let go now.
RK_S32 RK_MPI_SYS_MmzFree(MB_BLK blk);

// Makes every picture that channel `src` produces flow into channel `dest` as well, for
// as long as the bind lasts. A source may feed several destinations; a destination has
// one source. Both channels must exist (a camera-input channel enabled, a processing
// group created, an encoder channel created). Codes: RK_ERR_SYS_NULL_PTR,
// RK_ERR_SYS_NOTREADY, RK_ERR_SYS_NOT_SUPPORT for a module that cannot be that end,
// RK_ERR_SYS_ILLEGAL_PARAM for a channel that does not exist, RK_ERR_SYS_EXIST when
// `dest` already has a source.
RK_S32 RK_MPI_SYS_Bind(const MPP_CHN_S *src, const MPP_CHN_S *dest);

// Ends a bind; once it returns no picture of `src` reaches `dest`. RK_ERR_SYS_UNEXIST
// when the two are not bound to each other; null and framework state as for the bind.
RK_S32 RK_MPI_SYS_UnBind(const MPP_CHN_S *src, const MPP_CHN_S *dest);

#ifdef __cplusplus
}
#endif
