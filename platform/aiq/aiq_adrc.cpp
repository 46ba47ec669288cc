// Dynamic-range compression gain.

#include "aiq_adrc.h"
#include "aiq_registry.h"

#include <cmath>

namespace {

// Inclusive on both ends; isfinite refuses NaN and infinities before the bounds are compared.
bool within(float value, float min, float max)
{
    return std::isfinite(value) && value >= min && value <= max;
}

// All three fields must pass: gain within the RK_AIQ_DRC_GAIN bounds, alpha in 0..1 and clip in
// 0..RK_AIQ_DRC_CLIP_MAX.
bool drc_valid(const rk_aiq_drc_gain_t &drc)
{
    return within(drc.gain, RK_AIQ_DRC_GAIN_MIN, RK_AIQ_DRC_GAIN_MAX) &&
           within(drc.alpha, 0.0f, 1.0f) && within(drc.clip, 0.0f, RK_AIQ_DRC_CLIP_MAX);
}

// A new context compresses gently.
const aiq_attr_family<rk_aiq_drc_gain_t> kDrc = {"adrc", {1.0f, 0.2f, 16.0f}, drc_valid};

} // namespace

XCamReturn rk_aiq_uapi2_setDrcGain(const rk_aiq_sys_ctx_t *ctx, float gain, float alpha, float clip)
{
    // The arguments are packed in field order so that the generic set path can check and store
    // them as one record.
    rk_aiq_drc_gain_t drc = {gain, alpha, clip};
    return aiq_attr_set("rk_aiq_uapi2_setDrcGain", ctx, kDrc, &drc);
}
