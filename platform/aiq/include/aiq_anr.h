#pragma once
// Denoise strengths: luma denoise (ynr v3), Bayer 2D denoise (bayer2dnr v2) and
// Bayer temporal denoise (bayertnr v2), each a fraction 0..1 of the tuned
// maximum. Tests read them back as families "aynrV3", "abayer2dnrV2" and
// "abayertnrV2" (rk_aiq_nr_strength_t each).

#include "aiq_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    rk_aiq_uapi_sync_t sync;
    float percent; // 0..1
} rk_aiq_nr_strength_t;

// Each is refused with XCAM_RETURN_ERROR_PARAM for a null record or a strength
// outside 0..1.
XCamReturn rk_aiq_user_api2_aynrV3_SetStrength(const rk_aiq_sys_ctx_t *ctx,
                                               const rk_aiq_nr_strength_t *strength);
XCamReturn rk_aiq_user_api2_abayer2dnrV2_SetStrength(const rk_aiq_sys_ctx_t *ctx,
                                                     const rk_aiq_nr_strength_t *strength);
XCamReturn rk_aiq_user_api2_abayertnrV2_SetStrength(const rk_aiq_sys_ctx_t *ctx,
                                                    const rk_aiq_nr_strength_t *strength);

#ifdef __cplusplus
}
#endif
