#pragma once
// The linear auto-exposure attribute: what automatic exposure aims at in the
// linear (non-HDR) working mode, with backlight compensation and over-exposure
// (highlight) control. Tests read it back as family "exp_lin".

#include "aiq_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define RK_AIQ_EXP_STRENGTH_MAX 100.0f

// Where backlight compensation meters the scene.
typedef enum {
    RK_AIQ_BLC_AREA_AUTO = 0,
    RK_AIQ_BLC_AREA_UP = 1,
    RK_AIQ_BLC_AREA_BOTTOM = 2,
    RK_AIQ_BLC_AREA_LEFT = 3,
    RK_AIQ_BLC_AREA_RIGHT = 4,
    RK_AIQ_BLC_AREA_CENTER = 5,
} rk_aiq_blc_area_t;

typedef struct {
    uint8_t enable;              // 1: lift the dark foreground of a bright scene
    float strength;              // 0..100
    rk_aiq_blc_area_t area_mode; // metering area
} rk_aiq_exp_backlight_t;

typedef struct {
    uint8_t enable; // 1: hold bright highlights down
    float strength; // 0..100
} rk_aiq_exp_overexp_t;

typedef struct {
    rk_aiq_uapi_sync_t sync;
    float set_point; // target mean luma, 0..255
    float tolerance; // percent around the target that counts as settled, 0..100
    rk_aiq_exp_backlight_t backlight;
    rk_aiq_exp_overexp_t over_exp;
} rk_aiq_exp_lin_attr_t;

XCamReturn rk_aiq_user_api2_ae_getLinExpAttr(const rk_aiq_sys_ctx_t *ctx,
                                             rk_aiq_exp_lin_attr_t *attr);
// Refused with XCAM_RETURN_ERROR_PARAM, changing nothing, when a flag is not 0 or
// 1, a value is out of range or no finite number, or the area mode is unknown.
XCamReturn rk_aiq_user_api2_ae_setLinExpAttr(const rk_aiq_sys_ctx_t *ctx,
                                             rk_aiq_exp_lin_attr_t attr);

#ifdef __cplusplus
}
#endif
