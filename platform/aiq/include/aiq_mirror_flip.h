#pragma once
// Mirror (left-right) and flip (upside down) of the picture. Tests read it back
// as family "mirror_flip" (rk_aiq_mirror_flip_t).

#include "aiq_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define RK_AIQ_MIRROR_FLIP_SKIP_MAX 30

typedef struct {
    bool mirror;
    bool flip;
    int skip_frm_cnt; // frames dropped while the sensor turns the picture
} rk_aiq_mirror_flip_t;

// Refused with XCAM_RETURN_ERROR_PARAM for a frame count outside
// 0..RK_AIQ_MIRROR_FLIP_SKIP_MAX.
XCamReturn rk_aiq_uapi2_setMirrorFlip(const rk_aiq_sys_ctx_t *ctx, bool mirror, bool flip,
                                      int skip_frm_cnt);

#ifdef __cplusplus
}
#endif
