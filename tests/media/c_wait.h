#pragma once
// The tests' shared wait (test_wait.h) for the C test programs.

#ifdef __cplusplus
extern "C" {
#endif

// Polls done(arg) until it returns non-zero, up to the tests' shared deadline. 1 when it
// did; else 0, after saying on standard error that `what` never came.
int c_wait_until(int (*done)(void *arg), void *arg, const char *what);

#ifdef __cplusplus
}
#endif
