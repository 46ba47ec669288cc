#pragma once
// Sharpening strength, a level 0..100. Tests read it back as family "sharpness"
// (an unsigned int).

#include "aiq_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define RK_AIQ_SHARPNESS_MAX 100

// XCAM_RETURN_ERROR_PARAM above RK_AIQ_SHARPNESS_MAX.
XCamReturn rk_aiq_uapi2_setSharpness(const rk_aiq_sys_ctx_t *ctx, unsigned int level);

#ifdef __cplusplus
}
#endif
