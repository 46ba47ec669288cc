// Sharpening strength.

#include "aiq_registry.h"
#include "aiq_sharp.h"

namespace {

bool level_valid(const unsigned &level)
{
    // The parameter is unsigned, so there is no lower bound to check: 0 to 100 pass and 101 fails.
    return level <= RK_AIQ_SHARPNESS_MAX;
}

const aiq_attr_family<unsigned> kSharpness = {"sharpness", 50u, level_valid};

} // namespace

XCamReturn rk_aiq_uapi2_setSharpness(const rk_aiq_sys_ctx_t *ctx, unsigned int level)
{
    return aiq_attr_set("rk_aiq_uapi2_setSharpness", ctx, kSharpness, &level);
}
