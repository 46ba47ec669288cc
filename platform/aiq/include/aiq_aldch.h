#pragma once
// Lens-distortion correction (LDCH): whether it runs and how strongly it bends
// the picture back. Tests read it back as family "aldch".

#include "aiq_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    rk_aiq_uapi_sync_t sync;
    uint8_t en;            // 1: correction on
    uint8_t correct_level; // 0..255, stronger upwards
} rk_aiq_ldch_attrib_t;

XCamReturn rk_aiq_user_api2_aldch_GetAttrib(const rk_aiq_sys_ctx_t *ctx,
                                            rk_aiq_ldch_attrib_t *attr);
// Refused with XCAM_RETURN_ERROR_PARAM when the enable flag is not 0 or 1.
XCamReturn rk_aiq_user_api2_aldch_SetAttrib(const rk_aiq_sys_ctx_t *ctx,
                                            const rk_aiq_ldch_attrib_t *attr);

#ifdef __cplusplus
}
#endif
