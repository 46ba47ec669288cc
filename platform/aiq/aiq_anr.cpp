// Denoise strengths: three engine blocks with one record layout.

#include "aiq_anr.h"
#include "aiq_registry.h"

#include <cmath>

namespace {

// Accepts a fraction from 0 to 1, both ends included. isfinite refuses NaN and infinities before
// the comparisons, so for example 1.5 or -0.1 is refused.
bool strength_valid(const rk_aiq_nr_strength_t &strength)
{
    return std::isfinite(strength.percent) && strength.percent >= 0.0f && strength.percent <= 1.0f;
}

// A new context denoises at half strength in every block.
constexpr rk_aiq_nr_strength_t kHalf = {{RK_AIQ_UAPI_MODE_DEFAULT, true}, 0.5f};

// Each family has its own name, so the three blocks keep separate records in a context. They share
// only the starting value and the check.
const aiq_attr_family<rk_aiq_nr_strength_t> kYnr = {"aynrV3", kHalf, strength_valid};
const aiq_attr_family<rk_aiq_nr_strength_t> kBayer2dnr = {"abayer2dnrV2", kHalf, strength_valid};
const aiq_attr_family<rk_aiq_nr_strength_t> kBayertnr = {"abayertnrV2", kHalf, strength_valid};

} // namespace

// The three setters differ only in the family they write. A strength passed to one leaves the
// other two unchanged.
XCamReturn rk_aiq_user_api2_aynrV3_SetStrength(const rk_aiq_sys_ctx_t *ctx,
                                               const rk_aiq_nr_strength_t *strength)
{
    // The op string is the name under which an armed fault is looked up, so changing it changes
    // which fault applies.
    return aiq_attr_set("rk_aiq_user_api2_aynrV3_SetStrength", ctx, kYnr, strength);
}

XCamReturn rk_aiq_user_api2_abayer2dnrV2_SetStrength(const rk_aiq_sys_ctx_t *ctx,
                                                     const rk_aiq_nr_strength_t *strength)
{
    return aiq_attr_set("rk_aiq_user_api2_abayer2dnrV2_SetStrength", ctx, kBayer2dnr, strength);
}

XCamReturn rk_aiq_user_api2_abayertnrV2_SetStrength(const rk_aiq_sys_ctx_t *ctx,
                                                    const rk_aiq_nr_strength_t *strength)
{
    return aiq_attr_set("rk_aiq_user_api2_abayertnrV2_SetStrength", ctx, kBayertnr, strength);
}
