#pragma once
// The media framework for a test, started in the program's sandbox root (so no log
// level file or device path of the machine applies) and shut down with every armed
// fault cleared, so no fault and no running framework outlives the test that made it.
// C test programs use the two functions; GoogleTest suites derive from
// MediaFrameworkTest.

#ifdef __cplusplus
extern "C" {
#endif

// The program's sandbox root, named by PANEL_SYSROOT from the first call on (a root a
// test names for itself afterwards stays), and the logger's level read afresh.
void test_framework_sandbox(void);
// test_framework_sandbox, then RK_MPI_SYS_Init; its result.
int test_framework_start(void);
// Clears every armed fault, then RK_MPI_SYS_Exit; its result.
int test_framework_stop(void);

#ifdef __cplusplus
}

#include "rockit.h"
#include "sandbox_root.h"

#include <gtest/gtest.h>

// The framework runs from SetUp to TearDown. A derived fixture's SetUp may do its own
// preparation before calling this one (count descriptors before the start, say) and
// its TearDown its own releases before this one. The program's sandbox root is named
// when the fixture is made, before the members of a derived fixture: a member that
// names a root of its own (NamedSandboxRoot) has the framework start there.
class MediaFrameworkTest : public ::testing::Test {
  protected:
    MediaFrameworkTest() { program_sandbox_root(); }
    void SetUp() override { ASSERT_EQ(test_framework_start(), RK_SUCCESS); }
    void TearDown() override { test_framework_stop(); }

    // The framework afresh, between the rows of a table.
    static void restart_framework()
    {
        test_framework_stop();
        ASSERT_EQ(test_framework_start(), RK_SUCCESS);
    }
};
#endif
