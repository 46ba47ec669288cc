// Colour processing attribute.

#include "aiq_acp.h"
#include "aiq_registry.h"

namespace {

// Midpoint of each byte-sized field; a new context starts with all four colour-processing values
// at it.
constexpr uint8_t kNeutral = 128;

// The check is null, so aiq_attr_set stores any record from a non-null pointer.
const aiq_attr_family<rk_aiq_acp_attrib_t> kAcp = {
    "acp", {{RK_AIQ_UAPI_MODE_DEFAULT, true}, kNeutral, kNeutral, kNeutral, kNeutral}, nullptr};

} // namespace

XCamReturn rk_aiq_user_api2_acp_GetAttrib(const rk_aiq_sys_ctx_t *ctx, rk_aiq_acp_attrib_t *attr)
{
    // On first access the record is created from the initial value and returned.
    return aiq_attr_get("rk_aiq_user_api2_acp_GetAttrib", ctx, kAcp, attr);
}

XCamReturn rk_aiq_user_api2_acp_SetAttrib(const rk_aiq_sys_ctx_t *ctx,
                                          const rk_aiq_acp_attrib_t *attr)
{
    return aiq_attr_set("rk_aiq_user_api2_acp_SetAttrib", ctx, kAcp, attr);
}
