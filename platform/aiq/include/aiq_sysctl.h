#pragma once
// System control: static information per camera index, the scene pre-set, and
// the life cycle of one camera's engine context:
//   init -> prepare -> start -> stop -> (start again, or) deinit.
// prepare is refused while started, start unless prepared, stop unless started,
// each with XCAM_RETURN_ERROR_ORDER. deinit releases the context in any state.

#include "aiq_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define RK_AIQ_SENSOR_NAME_MAX 32

typedef struct {
    char sensor_name[RK_AIQ_SENSOR_NAME_MAX]; // the sensor's media entity name
    int phyId;                                // -1 when unknown
} rk_aiq_sensor_info_t;

typedef struct {
    rk_aiq_sensor_info_t sensor_info;
} rk_aiq_static_info_t;

typedef void (*rk_aiq_error_cb)(void *error_info);
typedef void (*rk_aiq_metas_cb)(void *metas);

// Fills `static_info` for camera index 0..7; XCAM_RETURN_ERROR_OUTOFRANGE, with
// the record untouched, for an index with no camera.
XCamReturn rk_aiq_uapi2_sysctl_enumStaticMetas(int index, rk_aiq_static_info_t *static_info);

// Chooses the tuning scene of a sensor for its next init; both names non-empty.
XCamReturn rk_aiq_uapi2_sysctl_preInit_scene(const char *sns_ent_name, const char *main_scene,
                                             const char *sub_scene);

// A new context for a known sensor with its tuning files in `iq_file_dir`; null
// for an unknown sensor or no directory. The callbacks are not called.
rk_aiq_sys_ctx_t *rk_aiq_uapi2_sysctl_init(const char *sns_ent_name, const char *iq_file_dir,
                                           rk_aiq_error_cb err_cb, rk_aiq_metas_cb metas_cb);

// Width and height 0 take the sensor's own size.
XCamReturn rk_aiq_uapi2_sysctl_prepare(const rk_aiq_sys_ctx_t *ctx, uint32_t width, uint32_t height,
                                       rk_aiq_working_mode_t mode);
XCamReturn rk_aiq_uapi2_sysctl_start(const rk_aiq_sys_ctx_t *ctx);
XCamReturn rk_aiq_uapi2_sysctl_stop(const rk_aiq_sys_ctx_t *ctx, bool keep_ext_hw_st);
void rk_aiq_uapi2_sysctl_deinit(rk_aiq_sys_ctx_t *ctx);

#ifdef __cplusplus
}
#endif
