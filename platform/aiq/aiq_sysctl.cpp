// System control: the life cycle of one camera's engine context.

#include "aiq_lifecycle.h"
#include "aiq_sensors.h"
#include "aiq_sysctl.h"

rk_aiq_sys_ctx_t *rk_aiq_uapi2_sysctl_init(const char *sns_ent_name, const char *iq_file_dir,
                                           rk_aiq_error_cb err_cb, rk_aiq_metas_cb metas_cb)
{
    (void)err_cb;
    (void)metas_cb;
    // If a fault is armed under this operation's name, init answers null before any argument is
    // looked at.
    if (aiq_fault("rk_aiq_uapi2_sysctl_init", nullptr))
        return nullptr;
    // An unknown sensor, a null directory and an empty directory string are all refused. The
    // callbacks are never used, so they may be null.
    if (!aiq_sensor_known(sns_ent_name) || iq_file_dir == nullptr || *iq_file_dir == '\0')
        return nullptr;
    aiq_ctx ctx;
    ctx.kind = aiq_ctx_kind::system;
    // A system context holds just the one sensor name it was created for.
    ctx.sensors.push_back(sns_ent_name);
    ctx.iq_dir = iq_file_dir;
    // The registry takes the context and hands back a handle. That handle is cast to the opaque
    // public type, and callers pass it back to the steps below.
    const void *handle = aiq_ctx_register(std::move(ctx));
    return static_cast<rk_aiq_sys_ctx_t *>(const_cast<void *>(handle));
}

XCamReturn rk_aiq_uapi2_sysctl_prepare(const rk_aiq_sys_ctx_t *ctx, uint32_t width, uint32_t height,
                                       rk_aiq_working_mode_t mode)
{
    (void)width;
    (void)height;
    // Width and height play no part here. The shared step checks that the handle is a live system
    // context and that the order is right, and it is given the mode.
    return aiq_lifecycle_step("rk_aiq_uapi2_sysctl_prepare", ctx, aiq_ctx_kind::system,
                              aiq_step::prepare, mode);
}

XCamReturn rk_aiq_uapi2_sysctl_start(const rk_aiq_sys_ctx_t *ctx)
{
    return aiq_lifecycle_step("rk_aiq_uapi2_sysctl_start", ctx, aiq_ctx_kind::system,
                              aiq_step::start);
}

XCamReturn rk_aiq_uapi2_sysctl_stop(const rk_aiq_sys_ctx_t *ctx, bool keep_ext_hw_st)
{
    (void)keep_ext_hw_st;
    // keep_ext_hw_st has no effect on what stop does.
    return aiq_lifecycle_step("rk_aiq_uapi2_sysctl_stop", ctx, aiq_ctx_kind::system,
                              aiq_step::stop);
}

void rk_aiq_uapi2_sysctl_deinit(rk_aiq_sys_ctx_t *ctx)
{
    // Deinit returns nothing, so a caller cannot tell whether the handle was live.
    aiq_lifecycle_release(ctx, aiq_ctx_kind::system);
}
