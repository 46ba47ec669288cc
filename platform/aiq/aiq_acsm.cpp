// Colour-space conversion attribute.

#include "aiq_acsm.h"
#include "aiq_registry.h"

#include <cmath>

namespace {

// Refuses a full_range above 1 and any coefficient that is NaN or infinite; the remaining fields
// are stored without a check.
bool acsm_valid(const rk_aiq_acsm_attrib_t &attr)
{
    bool valid = attr.full_range <= 1;
    // Once valid is false, the && short-circuits, so a single non-finite entry anywhere in coeff
    // makes the whole record fail.
    for (float coeff : attr.coeff)
        valid = valid && std::isfinite(coeff);
    return valid;
}

// A new context converts with the BT.601 full-range matrix.
const aiq_attr_family<rk_aiq_acsm_attrib_t> kAcsm = {
    "acsm",
    {{RK_AIQ_UAPI_MODE_DEFAULT, true},
     1,
     {0.299f, 0.587f, 0.114f, -0.169f, -0.331f, 0.5f, 0.5f, -0.419f, -0.081f},
     {0, 128, 128}},
    acsm_valid};

} // namespace

XCamReturn rk_aiq_user_api2_acsm_GetAttrib(const rk_aiq_sys_ctx_t *ctx, rk_aiq_acsm_attrib_t *attr)
{
    return aiq_attr_get("rk_aiq_user_api2_acsm_GetAttrib", ctx, kAcsm, attr);
}

XCamReturn rk_aiq_user_api2_acsm_SetAttrib(const rk_aiq_sys_ctx_t *ctx,
                                           const rk_aiq_acsm_attrib_t *attr)
{
    // acsm_valid runs before the registry lock is taken, so a refused record leaves the stored
    // matrix unchanged.
    return aiq_attr_set("rk_aiq_user_api2_acsm_SetAttrib", ctx, kAcsm, attr);
}
