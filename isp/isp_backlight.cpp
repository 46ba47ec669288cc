// Backlight and HDR properties: the HDR switch, backlight compensation and
// highlight compensation with their strengths (linear-exposure attribute, normal
// working mode only), the HDR level (DRC gain) and the dark-area boost level.

#include "isp_internal.h"

#include <cstring>

namespace {

constexpr char kKeyBlcRegion[] = "isp.%d.blc:blc_region";
constexpr char kKeyHlc[] = "isp.%d.blc:hlc";
constexpr char kKeyHdrLevel[] = "isp.%d.blc:hdr_level";
constexpr char kKeyBlcStrength[] = "isp.%d.blc:blc_strength";
constexpr char kKeyHlcLevel[] = "isp.%d.blc:hlc_level";
constexpr char kKeyDarkBoostLevel[] = "isp.%d.blc:dark_boost_level";

constexpr float kDrcAlpha = 0.1f;
constexpr float kDrcClip = 16.0f;

// Errors of shared steps name the setter that called them, at its own line.
void log_error_at(const char *func, int line, const char *text)
{
    RK_LOG(RK_LOG_LEVEL_ERROR, RK_LOG_MODULE_WORD, "\33[31m\33[1m%s\33[0m", func,
           static_cast<RK_U32>(line), text);
}

// The linear-exposure attribute does not act in HDR mode, so its setters refuse.
bool refused_in_hdr(int cam_id, const char *func, int line)
{
    if (g_WDRMode[cam_id] == 0)
        return false;
    log_error_at(func, line, "Not support in HDR mode\n");
    return true;
}

// A compensation block switched by text: on for every text but "close".
struct SwitchBlock {
    const char *key;
    const char *read_error;  // logged when the read fails; null: nothing
    const char *write_error; // logged when the write fails; null: nothing
    void (*apply)(rk_aiq_exp_lin_attr_t &attr, uint8_t on);
};

// Switching starts the block again from strength 0, whatever strength is stored.
const SwitchBlock kBacklightSwitch = {kKeyBlcRegion, nullptr, nullptr,
                                      [](rk_aiq_exp_lin_attr_t &attr, uint8_t on) {
                                          attr.backlight.enable = on;
                                          attr.backlight.strength = 0.0f;
                                          attr.backlight.area_mode = RK_AIQ_BLC_AREA_AUTO;
                                      }};
const SwitchBlock kHighlightSwitch = {kKeyHlc, "get exp attr failed\n", "set exp attr failed\n",
                                      [](rk_aiq_exp_lin_attr_t &attr, uint8_t on) {
                                          attr.over_exp.enable = on;
                                          attr.over_exp.strength = 0.0f;
                                      }};

// A compensation block's strength, settable only while the block is on.
struct StrengthBlock {
    const char *key;
    const char *off_message;
    bool zero_becomes_one; // the engine takes 1 as the weakest level
    uint8_t &(*enable)(rk_aiq_exp_lin_attr_t &attr);
    float &(*strength)(rk_aiq_exp_lin_attr_t &attr);
};

const StrengthBlock kBacklightStrength = {
    kKeyBlcStrength, "blc mode is not enabled\n", false,
    [](rk_aiq_exp_lin_attr_t &attr) -> uint8_t & { return attr.backlight.enable; },
    [](rk_aiq_exp_lin_attr_t &attr) -> float & { return attr.backlight.strength; }};
const StrengthBlock kHighlightStrength = {
    kKeyHlcLevel, "hlc mode is not enabled\n", true,
    [](rk_aiq_exp_lin_attr_t &attr) -> uint8_t & { return attr.over_exp.enable; },
    [](rk_aiq_exp_lin_attr_t &attr) -> float & { return attr.over_exp.strength; }};

// Reads the attribute; on failure logs `error` (when given) for the setter.
int read_lin_exp(int cam_id, rk_aiq_exp_lin_attr_t *attr, const char *error, const char *func,
                 int line)
{
    int status = rk_aiq_user_api2_ae_getLinExpAttr(rkuvc_aiq_get_ctx(cam_id), attr);
    if (status != XCAM_RETURN_NO_ERROR && error != nullptr)
        log_error_at(func, line, error);
    return status;
}

int write_lin_exp(int cam_id, const rk_aiq_exp_lin_attr_t &attr, const char *error,
                  const char *func, int line)
{
    int status = rk_aiq_user_api2_ae_setLinExpAttr(rkuvc_aiq_get_ctx(cam_id), attr);
    if (status != XCAM_RETURN_NO_ERROR && error != nullptr)
        log_error_at(func, line, error);
    return status;
}

// A failed read leaves the record unknown, so nothing is written then; the text
// is stored all the same and the read's status is the result.
int set_switch(int cam_id, const char *value, const SwitchBlock &block, const char *func, int line)
{
    if (isp_check_cam_ctx(cam_id) != 0)
        return -1;
    if (refused_in_hdr(cam_id, func, line))
        return 0;
    rk_aiq_exp_lin_attr_t attr{};
    int status = read_lin_exp(cam_id, &attr, block.read_error, func, line);
    if (status == XCAM_RETURN_NO_ERROR) {
        block.apply(attr, std::strcmp(value, "close") != 0 ? 1 : 0);
        status = write_lin_exp(cam_id, attr, block.write_error, func, line);
    }
    isp_store_string(cam_id, block.key, value);
    return status;
}

// As set_switch for a failed read; a block that is off refuses the strength
// with 0 and stores nothing.
int set_strength(int cam_id, int value, const StrengthBlock &block, const char *func, int line)
{
    if (isp_check_cam_ctx(cam_id) != 0)
        return -1;
    if (refused_in_hdr(cam_id, func, line))
        return 0;
    if (block.zero_becomes_one && value == 0)
        value = 1;
    rk_aiq_exp_lin_attr_t attr{};
    int status = read_lin_exp(cam_id, &attr, "getLinExpAttr error\n", func, line);
    if (status == XCAM_RETURN_NO_ERROR) {
        if (!block.enable(attr)) {
            log_error_at(func, line, block.off_message);
            return 0;
        }
        block.strength(attr) = static_cast<float>(value);
        status = write_lin_exp(cam_id, attr, "setLinExpAttr error\n", func, line);
    }
    isp_store_int(cam_id, block.key, value);
    return status;
}

} // namespace

int rk_isp_get_hdr(int cam_id, const char **value)
{
    return isp_get_string(cam_id, ISP_KEY_HDR, value);
}

// Only stored: the next engine start-up takes its working mode from it.
int rk_isp_set_hdr(int cam_id, const char *value)
{
    if (isp_check_cam_ctx(cam_id) != 0)
        return -1;
    isp_store_string(cam_id, ISP_KEY_HDR, value);
    return 0;
}

int rk_isp_get_blc_region(int cam_id, const char **value)
{
    return isp_get_string(cam_id, kKeyBlcRegion, value);
}

int rk_isp_set_blc_region(int cam_id, const char *value)
{
    return set_switch(cam_id, value, kBacklightSwitch, __FUNCTION__, __LINE__);
}

int rk_isp_get_hlc(int cam_id, const char **value)
{
    return isp_get_string(cam_id, kKeyHlc, value);
}

int rk_isp_set_hlc(int cam_id, const char *value)
{
    return set_switch(cam_id, value, kHighlightSwitch, __FUNCTION__, __LINE__);
}

int rk_isp_get_hdr_level(int cam_id, int *value)
{
    return isp_get_int(cam_id, kKeyHdrLevel, value);
}

// The DRC acts in either working mode, so there is no HDR test here.
int rk_isp_set_hdr_level(int cam_id, int value)
{
    if (isp_check_cam_ctx(cam_id) != 0)
        return -1;
    int status = rk_aiq_uapi2_setDrcGain(rkuvc_aiq_get_ctx(cam_id), static_cast<float>(value),
                                         kDrcAlpha, kDrcClip);
    isp_store_int(cam_id, kKeyHdrLevel, value);
    return status;
}

int rk_isp_get_blc_strength(int cam_id, int *value)
{
    return isp_get_int(cam_id, kKeyBlcStrength, value);
}

int rk_isp_set_blc_strength(int cam_id, int value)
{
    return set_strength(cam_id, value, kBacklightStrength, __FUNCTION__, __LINE__);
}

int rk_isp_get_hlc_level(int cam_id, int *value)
{
    return isp_get_int(cam_id, kKeyHlcLevel, value);
}

int rk_isp_set_hlc_level(int cam_id, int value)
{
    return set_strength(cam_id, value, kHighlightStrength, __FUNCTION__, __LINE__);
}

int rk_isp_get_dark_boost_level(int cam_id, int *value)
{
    return isp_get_int(cam_id, kKeyDarkBoostLevel, value);
}

// This engine generation has no tone-mapping interface: the level is only kept.
int rk_isp_set_dark_boost_level(int cam_id, int value)
{
    if (isp_check_cam_ctx(cam_id) != 0)
        return -1;
    RK_LOGE("ISP3.0 do not support tmo api\n");
    isp_store_int(cam_id, kKeyDarkBoostLevel, value);
    return 0;
}
