#pragma once
// Test interface of the stand-in's processing groups: what only tests and tools read.
// Faults are armed through fault_inject.h with the operation's name.

// Groups created now.
int mpi_test_vpss_groups_alive(void);

// Worker threads running now (one per started group).
int mpi_test_vpss_workers_running(void);

// Calls of RK_MPI_VPSS_GetChnFrame waiting for a frame now.
int mpi_test_vpss_getters_waiting(void);
