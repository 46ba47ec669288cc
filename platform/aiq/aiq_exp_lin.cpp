// Linear auto-exposure attribute.

#include "aiq_enum.h"
#include "aiq_exp_lin.h"
#include "aiq_registry.h"

#include <cmath>

namespace {

// set_point is a luma target on 0..255, and tolerance is a percentage on 0..100.
constexpr float kMaxLuma = 255.0f;
constexpr float kMaxPercent = 100.0f;

bool within(float value, float max)
{
    return std::isfinite(value) && value >= 0.0f && value <= max;
}

bool flag_valid(uint8_t flag)
{
    // Enable flags are bytes that must hold 0 or 1; for example, 2 is refused.
    return flag <= 1;
}

bool exp_lin_valid(const rk_aiq_exp_lin_attr_t &attr)
{
    // The raw integer must lie from AUTO to CENTER, so a value cast into the enum outside that
    // span is refused.
    bool area_valid =
        aiq_enum_within(attr.backlight.area_mode, RK_AIQ_BLC_AREA_AUTO, RK_AIQ_BLC_AREA_CENTER);
    // Every check must pass. Each float must be finite with a lower bound of 0, so for example
    // set_point 256, tolerance -1 or a NaN strength is refused.
    return within(attr.set_point, kMaxLuma) && within(attr.tolerance, kMaxPercent) &&
           flag_valid(attr.backlight.enable) && flag_valid(attr.over_exp.enable) &&
           within(attr.backlight.strength, RK_AIQ_EXP_STRENGTH_MAX) &&
           within(attr.over_exp.strength, RK_AIQ_EXP_STRENGTH_MAX) && area_valid;
}

// A new context aims at mid-grey with both compensations off.
const aiq_attr_family<rk_aiq_exp_lin_attr_t> kExpLin = {
    "exp_lin",
    {{RK_AIQ_UAPI_MODE_DEFAULT, true}, 50.0f, 10.0f, {0, 0.0f, RK_AIQ_BLC_AREA_AUTO}, {0, 0.0f}},
    exp_lin_valid};

} // namespace

XCamReturn rk_aiq_user_api2_ae_getLinExpAttr(const rk_aiq_sys_ctx_t *ctx,
                                             rk_aiq_exp_lin_attr_t *attr)
{
    return aiq_attr_get("rk_aiq_user_api2_ae_getLinExpAttr", ctx, kExpLin, attr);
}

XCamReturn rk_aiq_user_api2_ae_setLinExpAttr(const rk_aiq_sys_ctx_t *ctx,
                                             rk_aiq_exp_lin_attr_t attr)
{
    // attr is taken by value, and its address stays valid until aiq_attr_set has copied it.
    return aiq_attr_set("rk_aiq_user_api2_ae_setLinExpAttr", ctx, kExpLin, &attr);
}
