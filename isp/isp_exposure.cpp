// Exposure properties: exposure mode, gain mode, exposure time and exposure gain,
// all kept in the engine's software exposure attribute.

#include "isp_internal.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr char kKeyExposureMode[] = "isp.%d.exposure:exposure_mode";
constexpr char kKeyGainMode[] = "isp.%d.exposure:gain_mode";
constexpr char kKeyExposureTime[] = "isp.%d.exposure:exposure_time";
constexpr char kKeyExposureGain[] = "isp.%d.exposure:exposure_gain";

bool is_auto(const char *value)
{
    return std::strcmp(value, "auto") == 0;
}

// Reads the camera's exposure attribute, lets `change` edit it and writes it back.
template <typename Change> int update_exp_sw(int cam_id, Change change)
{
    return isp_update_attr(rkuvc_aiq_get_ctx(cam_id), rk_aiq_user_api2_ae_getExpSwAttr,
                           rk_aiq_user_api2_ae_setExpSwAttr, change);
}

// Manual exposure fixes time and gain of the block that the camera's working mode
// uses; the other block keeps what the engine holds.
void set_manual_exposure(rk_aiq_exp_sw_attr_t &attr, bool hdr)
{
    attr.op_mode = RK_AIQ_OP_MODE_MANUAL;
    if (hdr) {
        attr.hdr_manual.manual_time = 1;
        attr.hdr_manual.manual_gain = 1;
    } else {
        attr.linear_manual.manual_time = 1;
        attr.linear_manual.manual_gain = 1;
    }
}

// The time that `text` names: one number, or a fraction of two numbers around '/'.
// False for a text that scans as neither, a zero denominator, or a result that is
// no finite number: such a time must not reach the engine.
bool parse_exposure_time(const char *text, float *time)
{
    if (std::strchr(text, '/') != nullptr) {
        float numerator = 0.0f;
        float denominator = 0.0f;
        if (std::sscanf(text, "%f/%f", &numerator, &denominator) != 2 || denominator == 0.0f)
            return false;
        *time = numerator / denominator;
    } else if (std::sscanf(text, "%f", time) != 1) {
        return false;
    }
    return std::isfinite(*time);
}

// One value for the linear block and every frame of the HDR block.
void set_all(float &linear, float (&hdr)[RK_AIQ_HDR_FRAMES], float value)
{
    linear = value;
    for (float &frame : hdr)
        frame = value;
}

} // namespace

int rk_isp_get_exposure_mode(int cam_id, const char **value)
{
    return isp_get_string(cam_id, kKeyExposureMode, value);
}

int rk_isp_set_exposure_mode(int cam_id, const char *value)
{
    if (isp_check_cam_ctx(cam_id) != 0)
        return -1;
    bool hdr = g_WDRMode[cam_id] != 0;
    int status = update_exp_sw(cam_id, [&](rk_aiq_exp_sw_attr_t &attr) {
        if (is_auto(value))
            attr.op_mode = RK_AIQ_OP_MODE_AUTO;
        else
            set_manual_exposure(attr, hdr);
    });
    isp_store_string(cam_id, kKeyExposureMode, value);
    return status;
}

int rk_isp_get_gain_mode(int cam_id, const char **value)
{
    return isp_get_string(cam_id, kKeyGainMode, value);
}

// Gain mode does not depend on the working mode: both blocks follow it.
int rk_isp_set_gain_mode(int cam_id, const char *value)
{
    if (isp_check_cam_ctx(cam_id) != 0)
        return -1;
    uint8_t manual = is_auto(value) ? 0 : 1;
    int status = update_exp_sw(cam_id, [&](rk_aiq_exp_sw_attr_t &attr) {
        attr.linear_manual.manual_gain = manual;
        attr.hdr_manual.manual_gain = manual;
    });
    isp_store_string(cam_id, kKeyGainMode, value);
    return status;
}

int rk_isp_get_exposure_time(int cam_id, const char **value)
{
    return isp_get_string(cam_id, kKeyExposureTime, value);
}

// The store keeps the text as given ("1/30"), not the quotient. A text that names
// no usable time is refused with -1 and neither applied nor stored.
int rk_isp_set_exposure_time(int cam_id, const char *value)
{
    if (isp_check_cam_ctx(cam_id) != 0)
        return -1;
    float time = 0.0f;
    if (!parse_exposure_time(value, &time))
        return -1;
    int status = update_exp_sw(cam_id, [&](rk_aiq_exp_sw_attr_t &attr) {
        set_all(attr.linear_manual.time, attr.hdr_manual.time, time);
    });
    isp_store_string(cam_id, kKeyExposureTime, value);
    return status;
}

int rk_isp_get_exposure_gain(int cam_id, int *value)
{
    return isp_get_int(cam_id, kKeyExposureGain, value);
}

int rk_isp_set_exposure_gain(int cam_id, int value)
{
    if (isp_check_cam_ctx(cam_id) != 0)
        return -1;
    float gain = static_cast<float>(value);
    int status = update_exp_sw(cam_id, [&](rk_aiq_exp_sw_attr_t &attr) {
        set_all(attr.linear_manual.gain, attr.hdr_manual.gain, gain);
    });
    isp_store_int(cam_id, kKeyExposureGain, value);
    return status;
}
