// White-balance working mode and manual colour temperature.

#include "aiq_awb.h"
#include "aiq_enum.h"
#include "aiq_registry.h"

namespace {

// The raw integer must lie from MANUAL to AUTO, both ends included. An out-of-range value that a
// caller casts into the enum is therefore refused.
bool mode_valid(const rk_aiq_wb_op_mode_attr_t &attr)
{
    return aiq_enum_within(attr.mode, RK_AIQ_WB_MODE_MANUAL, RK_AIQ_WB_MODE_AUTO);
}

bool ct_valid(const uint32_t &ct)
{
    // Both bounds are inclusive: a ct equal to RK_AIQ_WB_CT_MIN or RK_AIQ_WB_CT_MAX is accepted.
    return ct >= RK_AIQ_WB_CT_MIN && ct <= RK_AIQ_WB_CT_MAX;
}

// A new context balances automatically; manual mode starts at daylight.
const aiq_attr_family<rk_aiq_wb_op_mode_attr_t> kMode = {
    "awb_mode", {{RK_AIQ_UAPI_MODE_DEFAULT, true}, RK_AIQ_WB_MODE_AUTO}, mode_valid};
// The colour temperature is its own family, so setting it neither changes nor requires the working
// mode.
const aiq_attr_family<uint32_t> kCt = {"awb_ct", 5000u, ct_valid};

} // namespace

XCamReturn rk_aiq_user_api2_awb_SetWpModeAttrib(const rk_aiq_sys_ctx_t *ctx,
                                                rk_aiq_wb_op_mode_attr_t attr)
{
    // attr arrives by value. Its address stays valid until aiq_attr_set has copied it into the
    // context.
    return aiq_attr_set("rk_aiq_user_api2_awb_SetWpModeAttrib", ctx, kMode, &attr);
}

XCamReturn rk_aiq_user_api2_awb_GetWpModeAttrib(const rk_aiq_sys_ctx_t *ctx,
                                                rk_aiq_wb_op_mode_attr_t *attr)
{
    return aiq_attr_get("rk_aiq_user_api2_awb_GetWpModeAttrib", ctx, kMode, attr);
}

XCamReturn rk_aiq_uapi2_setMWBCT(const rk_aiq_sys_ctx_t *ctx, uint32_t ct)
{
    // ct is a by-value parameter, so its address can be passed as the record to store.
    return aiq_attr_set("rk_aiq_uapi2_setMWBCT", ctx, kCt, &ct);
}
