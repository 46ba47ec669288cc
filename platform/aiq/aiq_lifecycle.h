#pragma once
// Internal to the camera engine stand-in: the life-cycle rules that system
// contexts and camera groups share.

#include "aiq_registry.h"

enum class aiq_step { prepare, start, stop };

// Applies `step` to a live context of `kind` after the fault check for `op`:
// XCAM_RETURN_ERROR_PARAM for a null, unknown or other-kind handle or an unknown
// working mode, XCAM_RETURN_ERROR_ORDER when the context is in the wrong state.
// prepare records `mode`.
XCamReturn aiq_lifecycle_step(const char *op, const void *handle, aiq_ctx_kind kind, aiq_step step,
                              int mode = RK_AIQ_WORKING_MODE_NORMAL);

// Releases a live context of `kind` in any state; XCAM_RETURN_ERROR_PARAM when
// there is none.
XCamReturn aiq_lifecycle_release(const void *handle, aiq_ctx_kind kind);
