#pragma once
// Camera groups: several sensors run by one context, with the life cycle
//   create -> prepare -> start -> stop -> (start again, or) destroy
// and the same order rules as system control.

#include "aiq_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define RK_AIQ_CAM_GROUP_MAX_CAMS 8

typedef struct {
    const char *sns_ent_nm_array[RK_AIQ_CAM_GROUP_MAX_CAMS]; // first sns_num entries used
    int sns_num;                                             // 1..8
    const char *config_file_dir;                             // tuning-file directory
} rk_aiq_camgroup_instance_cfg_t;

// A new group of sns_num distinct known sensors; null when the configuration
// names none, too many, an unknown or repeated sensor, or no directory. The
// configuration is only read during the call.
rk_aiq_camgroup_ctx_t *rk_aiq_uapi2_camgroup_create(rk_aiq_camgroup_instance_cfg_t *cfg);
XCamReturn rk_aiq_uapi2_camgroup_prepare(rk_aiq_camgroup_ctx_t *camgroup_ctx,
                                         rk_aiq_working_mode_t mode);
XCamReturn rk_aiq_uapi2_camgroup_start(rk_aiq_camgroup_ctx_t *camgroup_ctx);
XCamReturn rk_aiq_uapi2_camgroup_stop(rk_aiq_camgroup_ctx_t *camgroup_ctx);
// Releases the group in any state.
XCamReturn rk_aiq_uapi2_camgroup_destroy(rk_aiq_camgroup_ctx_t *camgroup_ctx);

#ifdef __cplusplus
}
#endif
