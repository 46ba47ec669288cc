#pragma once
// Fault injection shared by every stand-in under platform/.
//
// Tests arm a failure for a named operation (its public function name, such as
// "RK_MPI_VI_EnableChn" or "imblend_t"); the stand-in asks at the entry of that
// operation whether it is to fail, and with which code. Only tests and tools arm
// faults. All functions are thread-safe.

// The next call of `op` fails with `code`, after `skip_calls` calls of it have passed
// normally. Several faults armed for one operation fire in the order they were armed.
void fault_inject(const char *op, long long code, unsigned skip_calls = 0);

// Called by a stand-in operation at its entry: true, with the code, when this call is
// to fail. Costs one atomic load while nothing is armed.
bool fault_take(const char *op, long long *code);

// Forgets every armed fault.
void fault_clear_all();

// Number of faults still armed (a test can check that its fault fired).
unsigned fault_pending();
