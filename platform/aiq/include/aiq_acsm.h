#pragma once
// Colour-space conversion from the sensor's RGB to the YUV that leaves the ISP:
// the conversion matrix, offsets and the range of the result. Tests read it back
// as family "acsm".

#include "aiq_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    rk_aiq_uapi_sync_t sync;
    uint8_t full_range; // 1: luma and chroma 0..255; 0: the limited range 16..235
    float coeff[9];     // RGB to YUV matrix, row by row
    uint16_t offset[3]; // added to Y, U and V
} rk_aiq_acsm_attrib_t;

XCamReturn rk_aiq_user_api2_acsm_GetAttrib(const rk_aiq_sys_ctx_t *ctx, rk_aiq_acsm_attrib_t *attr);
// Refused with XCAM_RETURN_ERROR_PARAM when the range flag is not 0 or 1 or a
// coefficient is no finite number.
XCamReturn rk_aiq_user_api2_acsm_SetAttrib(const rk_aiq_sys_ctx_t *ctx,
                                           const rk_aiq_acsm_attrib_t *attr);

#ifdef __cplusplus
}
#endif
