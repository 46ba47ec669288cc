// Auto-exposure software attribute.

#include "aiq_exp_sw.h"
#include "aiq_registry.h"

#include <cmath>

namespace {

// This upper bound applies only when the frame rate is fixed.
constexpr float kMaxFps = 120.0f;

bool amount_valid(float value)
{
    // Times and gains have no upper bound; they need only be finite and not negative.
    return std::isfinite(value) && value >= 0.0f;
}

bool manual_valid(const rk_aiq_exp_linear_manual_t &linear, const rk_aiq_exp_hdr_manual_t &hdr)
{
    bool valid = amount_valid(linear.time) && amount_valid(linear.gain);
    // Every one of the RK_AIQ_HDR_FRAMES time and gain entries is checked. A single bad entry
    // fails the whole record.
    for (int i = 0; i < RK_AIQ_HDR_FRAMES; ++i)
        valid = valid && amount_valid(hdr.time[i]) && amount_valid(hdr.gain[i]);
    return valid;
}

bool exp_sw_valid(const rk_aiq_exp_sw_attr_t &attr)
{
    // Only AUTO and MANUAL are accepted; any other op_mode value is refused.
    bool mode_valid = attr.op_mode == RK_AIQ_OP_MODE_AUTO || attr.op_mode == RK_AIQ_OP_MODE_MANUAL;
    // fps must be finite in every case. When the rate is fixed, it must also satisfy 0 < fps ≤
    // 120. For example, a fixed 0 or 121 is refused, while a free-running 0 passes.
    bool fps_valid =
        std::isfinite(attr.frame_rate.fps) &&
        (!attr.frame_rate.fixed || (attr.frame_rate.fps > 0.0f && attr.frame_rate.fps <= kMaxFps));
    // The frequency must lie from OFF to 60HZ, both ends included. The anti-flicker enable flag is
    // not checked.
    bool flicker_valid = attr.anti_flicker.frequency >= RK_AIQ_ANTIFLICKER_OFF &&
                         attr.anti_flicker.frequency <= RK_AIQ_ANTIFLICKER_60HZ;
    return mode_valid && fps_valid && flicker_valid &&
           manual_valid(attr.linear_manual, attr.hdr_manual);
}

// A new context exposes automatically at up to 30 frames per second with 50 Hz
// anti-flicker; the manual values wait for manual mode.
const aiq_attr_family<rk_aiq_exp_sw_attr_t> kExpSw = {
    "exp_sw",
    {{RK_AIQ_UAPI_MODE_DEFAULT, true},
     RK_AIQ_OP_MODE_AUTO,
     {0, 30.0f},
     {0, 0, 0.01f, 1.0f},
     {0, 0, {0.01f, 0.01f, 0.01f}, {1.0f, 1.0f, 1.0f}},
     {1, RK_AIQ_ANTIFLICKER_50HZ}},
    exp_sw_valid};

} // namespace

XCamReturn rk_aiq_user_api2_ae_getExpSwAttr(const rk_aiq_sys_ctx_t *ctx, rk_aiq_exp_sw_attr_t *attr)
{
    return aiq_attr_get("rk_aiq_user_api2_ae_getExpSwAttr", ctx, kExpSw, attr);
}

XCamReturn rk_aiq_user_api2_ae_setExpSwAttr(const rk_aiq_sys_ctx_t *ctx, rk_aiq_exp_sw_attr_t attr)
{
    // attr arrives by value, so the caller's copy is unaffected if the check refuses it.
    return aiq_attr_set("rk_aiq_user_api2_ae_setExpSwAttr", ctx, kExpSw, &attr);
}
