#pragma once
// Test interface of the media framework stand-in: state that only tests and tools
// read. Faults are armed through fault_inject.h with the operation's name.

#include <stddef.h>

// Buffer blocks alive now (all kinds: DMA buffers, frames, graphics buffers).
size_t mpi_test_block_count(void);

// Freed DMA buffers that wait, each with its memory and descriptor, for the next
// RK_MPI_SYS_MmzAlloc of their size (RK_MPI_SYS_Exit lets them go).
size_t mpi_test_block_idle_count(void);

// Whether RK_MPI_SYS_Init has run without a matching RK_MPI_SYS_Exit.
bool mpi_test_sys_running(void);

// Forgets the cached log level, so the next RK_LOG reads the level file and the
// environment again at once instead of within a second.
void mpi_test_log_reload(void);
