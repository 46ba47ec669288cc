#pragma once
// Allocation failure on demand, for the test programs linked with --wrap=malloc and
// --wrap=calloc (both, since the compiler may turn a malloc and a zero-fill into
// calloc); every other allocation passes straight through.

#include <atomic>

// When set, the program's next malloc or calloc returns null and clears it.
extern std::atomic<bool> g_fail_next_malloc;
