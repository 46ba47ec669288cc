#pragma once
// Framework state shared by the stand-in's modules.

// True between RK_MPI_SYS_Init and RK_MPI_SYS_Exit.
bool sys_is_ready();

// Registers a module's shutdown. RK_MPI_SYS_Exit runs the hooks in reverse order of
// registration, before it frees the remaining buffer blocks; each hook runs once and
// is then forgotten, so a module registers again on its first use after a restart.
// Registering a hook that is already registered does nothing.
void sys_on_exit(void (*fn)());
