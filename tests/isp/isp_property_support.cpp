#include "isp_property_support.h"

#include <iterator>

namespace {

// Every camera-engine operation behind the property setters and steps.
const char *const kEngineOps[] = {
    "rk_aiq_user_api2_acp_GetAttrib",
    "rk_aiq_user_api2_acp_SetAttrib",
    "rk_aiq_user_api2_ae_getExpSwAttr",
    "rk_aiq_user_api2_ae_setExpSwAttr",
    "rk_aiq_user_api2_ae_getLinExpAttr",
    "rk_aiq_user_api2_ae_setLinExpAttr",
    "rk_aiq_uapi2_setSharpness",
    "rk_aiq_uapi2_setDrcGain",
    "rk_aiq_user_api2_awb_SetWpModeAttrib",
    "rk_aiq_user_api2_awb_GetWpModeAttrib",
    "rk_aiq_uapi2_setMWBCT",
    "rk_aiq_user_api2_acsm_GetAttrib",
    "rk_aiq_user_api2_acsm_SetAttrib",
    "rk_aiq_user_api2_aldch_GetAttrib",
    "rk_aiq_user_api2_aldch_SetAttrib",
    "rk_aiq_user_api2_aynrV3_SetStrength",
    "rk_aiq_user_api2_abayer2dnrV2_SetStrength",
    "rk_aiq_user_api2_abayertnrV2_SetStrength",
    "rk_aiq_uapi2_setMirrorFlip",
    "rk_aiq_uapi2_setFocusMode",
    "rk_aiq_uapi2_getZoomRange",
    "rk_aiq_uapi2_getOpZoomPosition",
    "rk_aiq_uapi2_setOpZoomPosition",
    "rk_aiq_uapi2_endOpZoomChange",
    "rk_aiq_uapi2_getFocusRange",
    "rk_aiq_uapi2_getFocusPosition",
    "rk_aiq_uapi2_setFocusPosition",
};

} // namespace

std::string stored_text(const std::string &key)
{
    const char *text = rk_param_get_string(key.c_str(), nullptr);
    return text != nullptr ? text : "<none>";
}

int stored_int(const std::string &key)
{
    return rk_param_get_int(key.c_str(), -1);
}

// Arms all 27 operations and then compares the pending count with the table size. For example, 26
// still pending after `body` means one armed failure was consumed, so the result is true.
bool touches_engine(const std::function<void()> &body)
{
    fault_clear_all();
    for (const char *op : kEngineOps)
        fault_inject(op, XCAM_RETURN_ERROR_FAILED);
    body();
    bool touched = fault_pending() != std::size(kEngineOps);
    fault_clear_all();
    return touched;
}
