#pragma once
// Test interface of the parameter store stand-in. Faults are armed through
// fault_inject.h with the operation's name: a failed get answers its default, a
// failed set stores nothing and returns the armed code.

#include <stddef.h>

// Forgets everything held in memory, as a new process would: the next call reads
// PANEL_PARAM_FILE again. Texts handed out before become invalid.
void param_testing_restart(void);

// The next save stops after writing `bytes` bytes of its temporary file, as if the
// process died there: the temporary file stays behind and the store's file is
// not replaced.
void param_testing_cut_next_save(size_t bytes);
