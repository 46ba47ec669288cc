#pragma once
// Dynamic-range compression (DRC): how much the dark areas are lifted. Tests read
// it back as family "adrc" (rk_aiq_drc_gain_t).

#include "aiq_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define RK_AIQ_DRC_GAIN_MIN 1.0f
#define RK_AIQ_DRC_GAIN_MAX 8.0f
#define RK_AIQ_DRC_CLIP_MAX 64.0f

typedef struct {
    float gain;  // RK_AIQ_DRC_GAIN_MIN..MAX
    float alpha; // 0..1, blend of the compressed and the plain curve
    float clip;  // 0..RK_AIQ_DRC_CLIP_MAX, highest gain any pixel gets
} rk_aiq_drc_gain_t;

// Refused with XCAM_RETURN_ERROR_PARAM, changing nothing, when a value is out of
// range or no finite number.
XCamReturn rk_aiq_uapi2_setDrcGain(const rk_aiq_sys_ctx_t *ctx, float gain, float alpha,
                                   float clip);

#ifdef __cplusplus
}
#endif
