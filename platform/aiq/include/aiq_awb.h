#pragma once
// White balance: the working mode (manual or automatic) and the colour
// temperature that manual white balance holds. Tests read them back as family
// "awb_mode" (rk_aiq_wb_op_mode_attr_t) and "awb_ct" (uint32_t, kelvin).

#include "aiq_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define RK_AIQ_WB_CT_MIN 1800u
#define RK_AIQ_WB_CT_MAX 12000u

typedef enum {
    RK_AIQ_WB_MODE_MANUAL = 0,
    RK_AIQ_WB_MODE_AUTO = 1,
} rk_aiq_wb_op_mode_t;

typedef struct {
    rk_aiq_uapi_sync_t sync;
    rk_aiq_wb_op_mode_t mode;
} rk_aiq_wb_op_mode_attr_t;

// Refused with XCAM_RETURN_ERROR_PARAM for an unknown mode.
XCamReturn rk_aiq_user_api2_awb_SetWpModeAttrib(const rk_aiq_sys_ctx_t *ctx,
                                                rk_aiq_wb_op_mode_attr_t attr);
XCamReturn rk_aiq_user_api2_awb_GetWpModeAttrib(const rk_aiq_sys_ctx_t *ctx,
                                                rk_aiq_wb_op_mode_attr_t *attr);

// The colour temperature of manual white balance, RK_AIQ_WB_CT_MIN..MAX kelvin
// (else XCAM_RETURN_ERROR_PARAM). It takes effect while the mode is manual.
XCamReturn rk_aiq_uapi2_setMWBCT(const rk_aiq_sys_ctx_t *ctx, uint32_t ct);

#ifdef __cplusplus
}
#endif
