// Picture adjustment: frame rate, contrast, brightness, saturation, sharpness,
// hue and hue mode.

#include "isp_internal.h"

namespace {

// Sharpness has no byte in the colour-processing attribute, so it keeps a bare key and its own
// engine call instead of going through set_acp_property.
constexpr char kKeySharpness[] = "isp.%d.adjustment:sharpness";
// The mode integer is stored as given; only kHueModeAuto (1) means automatic, and every other
// value means manual.
constexpr char kKeyHueMode[] = "isp.%d.adjustment:hueauto";
constexpr int kHueModeAuto = 1;
// 50 percent becomes byte 127 through isp_percent_to_byte, since 50 x 2.55 = 127.5 is truncated.
constexpr int kNeutralHue = 50; // percent; automatic hue and the fallback

// A property kept in one byte of the colour-processing attribute.
struct AcpProperty {
    const char *key;
    // Pointer to the uint8_t field that this property owns; apply_acp_percent writes through it
    // with attr.*byte.
    uint8_t rk_aiq_acp_attrib_t::*byte;
};

// Each property pairs its key with its field, so the four setters share set_acp_property and the
// getters read only the key.
constexpr AcpProperty kContrast = {"isp.%d.adjustment:contrast", &rk_aiq_acp_attrib_t::contrast};
constexpr AcpProperty kBrightness = {"isp.%d.adjustment:brightness",
                                     &rk_aiq_acp_attrib_t::brightness};
constexpr AcpProperty kSaturation = {"isp.%d.adjustment:saturation",
                                     &rk_aiq_acp_attrib_t::saturation};
constexpr AcpProperty kHue = {"isp.%d.adjustment:hue", &rk_aiq_acp_attrib_t::hue};

XCamReturn write_acp(const rk_aiq_sys_ctx_t *ctx, const rk_aiq_acp_attrib_t &attr)
{
    return rk_aiq_user_api2_acp_SetAttrib(ctx, &attr);
}

// Changes one byte of the camera's colour processing; the other bytes go back
// as the engine reported them.
int apply_acp_percent(int cam_id, uint8_t rk_aiq_acp_attrib_t::*byte, int percent)
{
    // The percentage is scaled once, before the lambda captures it; 10 percent gives 25.
    uint8_t scaled = isp_percent_to_byte(percent);
    return isp_update_attr(rkuvc_aiq_get_ctx(cam_id), rk_aiq_user_api2_acp_GetAttrib, write_acp,
                           [&](rk_aiq_acp_attrib_t &attr) { attr.*byte = scaled; });
}

// The store keeps the percentage the caller gave, not the byte.
int set_acp_property(int cam_id, const AcpProperty &property, int value)
{
    if (isp_check_cam_ctx(cam_id) != 0)
        return -1;
    // The engine status does not gate the store: the percentage is stored even when the engine
    // call fails.
    int status = apply_acp_percent(cam_id, property.byte, value);
    isp_store_int(cam_id, property.key, value);
    return status;
}

} // namespace

// Multiplies the percent by 2.55 in double, keeps the integer part, then keeps only its low 8
// bits. Zero and negative give 0, 50 gives 127, and values past 100 wrap, so 200 gives 510 & 0xff
// = 254.
uint8_t isp_percent_to_byte(int percent)
{
    // Products at or above 2^32 do not fit uint32_t, so they saturate to UINT32_MAX, whose low
    // byte is 255.
    constexpr double kTwoTo32 = 4294967296.0;
    double product = static_cast<double>(percent) * 2.55;
    uint32_t whole = 0;
    if (product >= kTwoTo32)
        whole = UINT32_MAX;
    else if (product > 0.0)
        whole = static_cast<uint32_t>(product);
    return static_cast<uint8_t>(whole & 0xffu);
}

// Fixes the frame rate at the given fps in the exposure software attribute, e.g. 30 sets fps 30.0.
// The value goes under ISP_KEY_FPS whatever the engine returns.
int rk_isp_set_frame_rate(int cam_id, int value)
{
    if (isp_check_cam_ctx(cam_id) != 0)
        return -1;
    RK_LOGI("start %d\n", value);
    int status = isp_update_attr(rkuvc_aiq_get_ctx(cam_id), rk_aiq_user_api2_ae_getExpSwAttr,
                                 rk_aiq_user_api2_ae_setExpSwAttr, [&](rk_aiq_exp_sw_attr_t &attr) {
                                     attr.frame_rate.fixed = 1;
                                     attr.frame_rate.fps = static_cast<float>(value);
                                 });
    RK_LOGI("end, %d\n", value);
    isp_store_int(cam_id, ISP_KEY_FPS, value);
    return status;
}

int rk_isp_get_contrast(int cam_id, int *value)
{
    return isp_get_int(cam_id, kContrast.key, value);
}

int rk_isp_set_contrast(int cam_id, int value)
{
    return set_acp_property(cam_id, kContrast, value);
}

int rk_isp_get_brightness(int cam_id, int *value)
{
    return isp_get_int(cam_id, kBrightness.key, value);
}

int rk_isp_set_brightness(int cam_id, int value)
{
    return set_acp_property(cam_id, kBrightness, value);
}

int rk_isp_get_saturation(int cam_id, int *value)
{
    return isp_get_int(cam_id, kSaturation.key, value);
}

int rk_isp_set_saturation(int cam_id, int value)
{
    return set_acp_property(cam_id, kSaturation, value);
}

int rk_isp_get_hue(int cam_id, int *value)
{
    return isp_get_int(cam_id, kHue.key, value);
}

int rk_isp_set_hue(int cam_id, int value)
{
    return set_acp_property(cam_id, kHue, value);
}

int rk_isp_get_sharpness(int cam_id, int *value)
{
    return isp_get_int(cam_id, kKeySharpness, value);
}

int rk_isp_set_sharpness(int cam_id, int value)
{
    if (isp_check_cam_ctx(cam_id) != 0)
        return -1;
    int status = rk_aiq_uapi2_setSharpness(rkuvc_aiq_get_ctx(cam_id), static_cast<unsigned>(value));
    isp_store_int(cam_id, kKeySharpness, value);
    return status;
}

int rk_isp_get_hue_mode(int cam_id, int *value)
{
    return isp_get_int(cam_id, kKeyHueMode, value);
}

// Automatic hue is the neutral hue; manual hue is the stored hue, which the mode
// leaves alone so that leaving automatic mode brings it back.
int rk_isp_set_hue_mode(int cam_id, int value)
{
    if (isp_check_cam_ctx(cam_id) != 0)
        return -1;
    int hue = kNeutralHue;
    if (value != kHueModeAuto) {
        // -1 is the getter's answer when nothing is stored, so an unset hue falls back to 50; a
        // stored 70 applies byte 178.
        int stored = -1;
        rk_isp_get_hue(cam_id, &stored);
        hue = stored == -1 ? kNeutralHue : stored;
    }
    RK_LOGI("hue_mode: value: %d\n", hue);
    int status = apply_acp_percent(cam_id, kHue.byte, hue);
    // Only the mode is stored, so rk_isp_get_hue keeps answering the manual hue even while
    // automatic mode shows 50.
    isp_store_int(cam_id, kKeyHueMode, value);
    return status;
}
