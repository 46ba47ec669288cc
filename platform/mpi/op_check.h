#pragma once
// Entry checks shared by the camera-input and video-output operations.

#include "mpi_errno.h"
#include "sys_internal.h"

#include "fault_inject.h"

// True, with the code in *code, when `op` must fail at its entry: a fault armed for
// it, or the framework not started (`module`'s RK_ERR_NOTREADY).
inline bool op_refused(const char *op, RK_U32 module, RK_S32 *code)
{
    long long injected = 0;
    if (fault_take(op, &injected)) {
        *code = static_cast<RK_S32>(injected);
        return true;
    }
    if (!sys_is_ready()) {
        *code = RK_ERR_MAKE(module, RK_ERR_NOTREADY);
        return true;
    }
    return false;
}
