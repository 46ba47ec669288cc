// Lens-distortion correction attribute.

#include "aiq_aldch.h"
#include "aiq_registry.h"

namespace {

// Only en is checked and must be 0 or 1; the other field is stored as given.
bool ldch_valid(const rk_aiq_ldch_attrib_t &attr)
{
    return attr.en <= 1;
}

// A new context corrects nothing until asked to.
const aiq_attr_family<rk_aiq_ldch_attrib_t> kLdch = {
    "aldch", {{RK_AIQ_UAPI_MODE_DEFAULT, true}, 0, 128}, ldch_valid};

} // namespace

XCamReturn rk_aiq_user_api2_aldch_GetAttrib(const rk_aiq_sys_ctx_t *ctx, rk_aiq_ldch_attrib_t *attr)
{
    // No value check applies here. It returns the stored record, or on first access the initial
    // one with en 0.
    return aiq_attr_get("rk_aiq_user_api2_aldch_GetAttrib", ctx, kLdch, attr);
}

XCamReturn rk_aiq_user_api2_aldch_SetAttrib(const rk_aiq_sys_ctx_t *ctx,
                                            const rk_aiq_ldch_attrib_t *attr)
{
    // A record that fails ldch_valid leaves the previous record in place.
    return aiq_attr_set("rk_aiq_user_api2_aldch_SetAttrib", ctx, kLdch, attr);
}
