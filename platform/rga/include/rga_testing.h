#pragma once
// Test interface of the 2D engine stand-in. Faults are armed through fault_inject.h
// with the operation's name ("importbuffer_fd", "imrotate_t", "imblend_t",
// "releasebuffer_handle"); an armed import fails with handle 0, the others return the
// armed code as their status.

#include <stddef.h>

// Handles imported and not yet released.
size_t rga_test_handle_count(void);

// Releases every handle still imported (clean-up after a test made a release fail).
void rga_test_release_all(void);

// With `plain` set, the pixel kernels run their plain copies, which processors without
// AVX2 (and the board's ARM) run, instead of the vector copies this one may run; 0
// gives the choice back. The result is the same to the bit either way.
void rga_test_plain_kernels(int plain);
