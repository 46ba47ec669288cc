// Mirror and flip of the picture.

#include "aiq_mirror_flip.h"
#include "aiq_registry.h"

namespace {

bool mirror_flip_valid(const rk_aiq_mirror_flip_t &value)
{
    // The skip count must lie from 0 to RK_AIQ_MIRROR_FLIP_SKIP_MAX; mirror and flip are booleans
    // and are not checked.
    return value.skip_frm_cnt >= 0 && value.skip_frm_cnt <= RK_AIQ_MIRROR_FLIP_SKIP_MAX;
}

const aiq_attr_family<rk_aiq_mirror_flip_t> kMirrorFlip = {
    "mirror_flip", {false, false, 0}, mirror_flip_valid};

} // namespace

XCamReturn rk_aiq_uapi2_setMirrorFlip(const rk_aiq_sys_ctx_t *ctx, bool mirror, bool flip,
                                      int skip_frm_cnt)
{
    // The three arguments become one record, so the generic set path applies the fault, the check
    // and the store.
    rk_aiq_mirror_flip_t value = {mirror, flip, skip_frm_cnt};
    return aiq_attr_set("rk_aiq_uapi2_setMirrorFlip", ctx, kMirrorFlip, &value);
}
