// Camera groups: one context running several sensors.

#include "aiq_camgroup.h"
#include "aiq_lifecycle.h"
#include "aiq_sensors.h"

#include <algorithm>

namespace {

// The sensors a configuration names, or none when it is not usable.
std::vector<std::string> group_sensors(const rk_aiq_camgroup_instance_cfg_t &cfg)
{
    // The count must lie from 1 to RK_AIQ_CAM_GROUP_MAX_CAMS. Any other count returns an empty
    // list, which the caller treats as a refused configuration.
    if (cfg.sns_num < 1 || cfg.sns_num > RK_AIQ_CAM_GROUP_MAX_CAMS)
        return {};
    std::vector<std::string> names;
    for (int i = 0; i < cfg.sns_num; ++i) {
        const char *name = cfg.sns_ent_nm_array[i];
        // An unknown, null or repeated name discards the whole list. For example, two entries that
        // both name sim_sensor_0 give an empty result rather than a one-sensor group. std::find
        // compares the text of the names, not the pointers.
        if (!aiq_sensor_known(name) || std::find(names.begin(), names.end(), name) != names.end())
            return {};
        names.push_back(name);
    }
    return names;
}

} // namespace

rk_aiq_camgroup_ctx_t *rk_aiq_uapi2_camgroup_create(rk_aiq_camgroup_instance_cfg_t *cfg)
{
    // This returns a pointer, so an armed fault cannot report its status and simply yields
    // nullptr. A null config or a null or empty config directory also yields nullptr.
    if (aiq_fault("rk_aiq_uapi2_camgroup_create", nullptr) || cfg == nullptr ||
        cfg->config_file_dir == nullptr || *cfg->config_file_dir == '\0')
        return nullptr;
    // The record is filled locally and moved into the registry only after the sensors pass. A
    // refused configuration therefore registers nothing.
    aiq_ctx ctx;
    ctx.kind = aiq_ctx_kind::group;
    ctx.sensors = group_sensors(*cfg);
    if (ctx.sensors.empty())
        return nullptr;
    ctx.iq_dir = cfg->config_file_dir;
    const void *handle = aiq_ctx_register(std::move(ctx));
    // The handle is an opaque key that is never dereferenced; const is cast away only to match the
    // public return type.
    return static_cast<rk_aiq_camgroup_ctx_t *>(const_cast<void *>(handle));
}

XCamReturn rk_aiq_uapi2_camgroup_prepare(rk_aiq_camgroup_ctx_t *camgroup_ctx,
                                         rk_aiq_working_mode_t mode)
{
    // prepare also hands mode to the life-cycle step, which refuses unknown modes and records an
    // accepted one.
    return aiq_lifecycle_step("rk_aiq_uapi2_camgroup_prepare", camgroup_ctx, aiq_ctx_kind::group,
                              aiq_step::prepare, mode);
}

XCamReturn rk_aiq_uapi2_camgroup_start(rk_aiq_camgroup_ctx_t *camgroup_ctx)
{
    return aiq_lifecycle_step("rk_aiq_uapi2_camgroup_start", camgroup_ctx, aiq_ctx_kind::group,
                              aiq_step::start);
}

XCamReturn rk_aiq_uapi2_camgroup_stop(rk_aiq_camgroup_ctx_t *camgroup_ctx)
{
    return aiq_lifecycle_step("rk_aiq_uapi2_camgroup_stop", camgroup_ctx, aiq_ctx_kind::group,
                              aiq_step::stop);
}

XCamReturn rk_aiq_uapi2_camgroup_destroy(rk_aiq_camgroup_ctx_t *camgroup_ctx)
{
    XCamReturn status = XCAM_RETURN_NO_ERROR;
    if (aiq_fault("rk_aiq_uapi2_camgroup_destroy", &status))
        return status;
    // Release has no fault check of its own, so destroy checks here. A group is released in any
    // state. A system-context handle gets ERROR_PARAM and stays live.
    return aiq_lifecycle_release(camgroup_ctx, aiq_ctx_kind::group);
}
