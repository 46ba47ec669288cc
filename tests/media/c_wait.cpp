/*
 * Lets C tests poll through test_wait::until and prints the timeout message on standard error when
 * the deadline passes.
 */
#include "c_wait.h"

#include "test_wait.h"

#include <cstdio>
#include <string>

int c_wait_until(int (*done)(void *arg), void *arg, const char *what)
{
    const ::testing::AssertionResult came =
        test_wait::until([&] { return done(arg) != 0; }, [what] { return std::string(what); });
    if (!came)
        std::fprintf(stderr, "%s\n", came.message());
    return came ? 1 : 0;
}
