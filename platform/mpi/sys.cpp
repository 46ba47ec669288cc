// Framework start-up and shutdown.

#include "mb_internal.h"
#include "mpi_errno.h"
#include "mpi_sys.h"
#include "mpi_testing.h"
#include "sys_internal.h"

#include "fault_inject.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace {

// Set by RK_MPI_SYS_Init and cleared by the first RK_MPI_SYS_Exit after it; a second Init while
// running just stores true again.
std::atomic<bool> g_running{false};

// Shutdown hooks of the modules used since start-up; guarded by g_hook_mutex.
std::mutex g_hook_mutex;
std::vector<void (*)()> g_exit_hooks;

std::vector<void (*)()> take_hooks()
{
    std::lock_guard<std::mutex> lock(g_hook_mutex);
    std::vector<void (*)()> hooks;
    // Swapping empties the list under the lock. The hooks then run without the mutex held, so a
    // hook may call sys_on_exit, and each hook runs once.
    hooks.swap(g_exit_hooks);
    return hooks;
}

} // namespace

bool sys_is_ready()
{
    return g_running.load();
}

void sys_on_exit(void (*fn)())
{
    std::lock_guard<std::mutex> lock(g_hook_mutex);
    // A function pointer that is already registered is kept only once.
    if (std::find(g_exit_hooks.begin(), g_exit_hooks.end(), fn) == g_exit_hooks.end())
        g_exit_hooks.push_back(fn);
}

bool mpi_test_sys_running(void)
{
    return g_running.load();
}

extern "C" RK_S32 RK_MPI_SYS_Init(void)
{
    long long code = 0;
    // A code injected for this call name is returned before any state changes.
    if (fault_take("RK_MPI_SYS_Init", &code))
        return static_cast<RK_S32>(code);
    g_running.store(true);
    return RK_SUCCESS;
}

extern "C" RK_S32 RK_MPI_SYS_Exit(void)
{
    long long code = 0;
    if (fault_take("RK_MPI_SYS_Exit", &code))
        return static_cast<RK_S32>(code);
    // Exit without a running framework reports not ready and runs no hooks.
    if (!g_running.exchange(false))
        return RK_ERR_SYS_NOTREADY;
    std::vector<void (*)()> hooks = take_hooks();
    // Hooks run in reverse order, so the module registered last shuts down first. The remaining
    // blocks are released only after all hooks have run.
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it)
        (*it)();
    mb_block_release_all();
    return RK_SUCCESS;
}
