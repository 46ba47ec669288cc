#pragma once
// The auto-exposure software attribute: operation mode, frame rate, manual
// exposure for the linear and the HDR working modes, anti-flicker. Tests read it
// back as family "exp_sw".

#include "aiq_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define RK_AIQ_HDR_FRAMES 3

typedef enum {
    RK_AIQ_ANTIFLICKER_OFF = 0,
    RK_AIQ_ANTIFLICKER_50HZ = 1,
    RK_AIQ_ANTIFLICKER_60HZ = 2,
} rk_aiq_antiflicker_freq_t;

typedef struct {
    uint8_t fixed; // 1: hold `fps`; 0: the engine may lower the rate in the dark
    float fps;     // frames per second, above 0 and at most 120 when fixed
} rk_aiq_exp_frame_rate_t;

typedef struct {
    uint8_t manual_time; // 1: use `time` instead of the automatic exposure time
    uint8_t manual_gain; // 1: use `gain` instead of the automatic gain
    float time;          // seconds, 0 or more
    float gain;          // 0 or more
} rk_aiq_exp_linear_manual_t;

typedef struct {
    uint8_t manual_time;
    uint8_t manual_gain;
    float time[RK_AIQ_HDR_FRAMES]; // one per exposure frame, seconds
    float gain[RK_AIQ_HDR_FRAMES];
} rk_aiq_exp_hdr_manual_t;

typedef struct {
    uint8_t enable;
    rk_aiq_antiflicker_freq_t frequency;
} rk_aiq_exp_antiflicker_t;

typedef struct {
    rk_aiq_uapi_sync_t sync;
    rk_aiq_op_mode_t op_mode; // automatic or manual exposure
    rk_aiq_exp_frame_rate_t frame_rate;
    rk_aiq_exp_linear_manual_t linear_manual;
    rk_aiq_exp_hdr_manual_t hdr_manual;
    rk_aiq_exp_antiflicker_t anti_flicker;
} rk_aiq_exp_sw_attr_t;

XCamReturn rk_aiq_user_api2_ae_getExpSwAttr(const rk_aiq_sys_ctx_t *ctx,
                                            rk_aiq_exp_sw_attr_t *attr);
// Refused with XCAM_RETURN_ERROR_PARAM, changing nothing, when a field is out of
// range or a time, gain or rate is no finite number.
XCamReturn rk_aiq_user_api2_ae_setExpSwAttr(const rk_aiq_sys_ctx_t *ctx, rk_aiq_exp_sw_attr_t attr);

#ifdef __cplusplus
}
#endif
