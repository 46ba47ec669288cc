#include "media_framework.h"

#include "fault_inject.h"
#include "mpi_testing.h"
#include "rockit.h"
#include "sandbox_root.h"

void test_framework_sandbox(void)
{
    program_sandbox_root();
    // A line logged before the root was named may have read the machine's level file.
    mpi_test_log_reload();
}

int test_framework_start(void)
{
    test_framework_sandbox();
    return RK_MPI_SYS_Init();
}

int test_framework_stop(void)
{
    fault_clear_all();
    return RK_MPI_SYS_Exit();
}
