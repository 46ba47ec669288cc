#pragma once
// The motorised lens: focus operation mode, optical zoom and focus positions
// within the lens's ranges, and the end of a zoom change (after which the
// engine focuses once). Tests inspect and set the lens through aiq_af_testing.h.

#include "aiq_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    RK_AIQ_AF_MODE_AUTO = 0,
    RK_AIQ_AF_MODE_MANUAL = 1,
    RK_AIQ_AF_MODE_SEMI_AUTO = 2,
} rk_aiq_af_op_mode_t;

typedef struct {
    int32_t min_pos;
    int32_t max_pos;
    float min_fl; // focal length at min_pos, millimetres
    float max_fl; // focal length at max_pos
} rk_aiq_af_zoomrange;

typedef struct {
    int32_t min_pos;
    int32_t max_pos;
} rk_aiq_af_focusrange;

// Refused with XCAM_RETURN_ERROR_PARAM for an unknown mode.
XCamReturn rk_aiq_uapi2_setFocusMode(const rk_aiq_sys_ctx_t *ctx, rk_aiq_af_op_mode_t mode);

XCamReturn rk_aiq_uapi2_getZoomRange(const rk_aiq_sys_ctx_t *ctx, rk_aiq_af_zoomrange *range);
XCamReturn rk_aiq_uapi2_getOpZoomPosition(const rk_aiq_sys_ctx_t *ctx, int *pos);
// Moves the zoom; XCAM_RETURN_ERROR_PARAM, nothing moved, outside the zoom range.
XCamReturn rk_aiq_uapi2_setOpZoomPosition(const rk_aiq_sys_ctx_t *ctx, int pos);
// The zoom change is over: the engine focuses once on the new picture.
XCamReturn rk_aiq_uapi2_endOpZoomChange(const rk_aiq_sys_ctx_t *ctx);

XCamReturn rk_aiq_uapi2_getFocusRange(const rk_aiq_sys_ctx_t *ctx, rk_aiq_af_focusrange *range);
XCamReturn rk_aiq_uapi2_getFocusPosition(const rk_aiq_sys_ctx_t *ctx, short *pos);
// Moves the focus; XCAM_RETURN_ERROR_PARAM, nothing moved, outside the focus range.
XCamReturn rk_aiq_uapi2_setFocusPosition(const rk_aiq_sys_ctx_t *ctx, short pos);

#ifdef __cplusplus
}
#endif
