#pragma once
// Colour processing: brightness, contrast, saturation and hue of the picture,
// each 0..255 with 128 neutral. Tests read it back as family "acp".

#include "aiq_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    rk_aiq_uapi_sync_t sync;
    uint8_t brightness;
    uint8_t contrast;
    uint8_t saturation;
    uint8_t hue;
} rk_aiq_acp_attrib_t;

XCamReturn rk_aiq_user_api2_acp_GetAttrib(const rk_aiq_sys_ctx_t *ctx, rk_aiq_acp_attrib_t *attr);
XCamReturn rk_aiq_user_api2_acp_SetAttrib(const rk_aiq_sys_ctx_t *ctx,
                                          const rk_aiq_acp_attrib_t *attr);

#ifdef __cplusplus
}
#endif
