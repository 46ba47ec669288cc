// The motorised lens: focus mode, zoom and focus positions.

#include "aiq_af.h"
#include "aiq_af_testing.h"
#include "aiq_enum.h"
#include "aiq_registry.h"

namespace {

// A new context's lens: autofocus, wide end of the zoom, focus at its nearest.
const aiq_attr_family<aiq_lens_state> kLens = {"af", aiq_lens_state{}, nullptr};

// Runs `fn` on the context's lens after the fault check for `op`.
template <typename Fn> XCamReturn lens_op(const char *op, const void *ctx, Fn fn)
{
    // status changes only when a fault is armed for op; the armed code is then returned and the
    // lens is never visited.
    XCamReturn status = XCAM_RETURN_NO_ERROR;
    if (aiq_fault(op, &status))
        return status;
    // The lens record is kept in the context's attribute map under "af" and is created from the
    // initial value on first use. fn runs under the registry lock, so it must not call the
    // registry itself. A null or dead handle returns ERROR_PARAM before fn runs.
    return aiq_ctx_visit(ctx, [&](aiq_ctx &record) { return fn(aiq_attr_slot(record, kLens)); });
}

// Fills `*out` from the lens; a null destination is refused once the context is known.
template <typename T, typename Fill>
XCamReturn lens_read(const char *op, const void *ctx, T *out, Fill fill)
{
    return lens_op(op, ctx, [&](aiq_lens_state &lens) {
        if (out == nullptr)
            return XCAM_RETURN_ERROR_PARAM;
        fill(lens, out);
        return XCAM_RETURN_NO_ERROR;
    });
}

bool within(int32_t value, int32_t min, int32_t max)
{
    return value >= min && value <= max;
}

} // namespace

XCamReturn rk_aiq_uapi2_setFocusMode(const rk_aiq_sys_ctx_t *ctx, rk_aiq_af_op_mode_t mode)
{
    return lens_op("rk_aiq_uapi2_setFocusMode", ctx, [&](aiq_lens_state &lens) {
        // The raw integer is compared, so a caller that casts an out-of-range value into the enum
        // is refused and cannot store it. The accepted span is AUTO through SEMI_AUTO, both ends
        // included.
        if (!aiq_enum_within(mode, RK_AIQ_AF_MODE_AUTO, RK_AIQ_AF_MODE_SEMI_AUTO))
            return XCAM_RETURN_ERROR_PARAM;
        lens.mode = mode;
        return XCAM_RETURN_NO_ERROR;
    });
}

XCamReturn rk_aiq_uapi2_getZoomRange(const rk_aiq_sys_ctx_t *ctx, rk_aiq_af_zoomrange *range)
{
    // Worked example: with zoom_min 0 and zoom_max 300, the call reports 0 and 300 as the step
    // range and 4.0 and 34.0 as the focal lengths.
    return lens_read("rk_aiq_uapi2_getZoomRange", ctx, range,
                     [](const aiq_lens_state &lens, rk_aiq_af_zoomrange *out) {
                         // One zoom step moves the focal length by a tenth of a millimetre.
                         *out = {lens.zoom_min, lens.zoom_max, 4.0f + lens.zoom_min / 10.0f,
                                 4.0f + lens.zoom_max / 10.0f};
                     });
}

XCamReturn rk_aiq_uapi2_getOpZoomPosition(const rk_aiq_sys_ctx_t *ctx, int *pos)
{
    return lens_read("rk_aiq_uapi2_getOpZoomPosition", ctx, pos,
                     [](const aiq_lens_state &lens, int *out) { *out = lens.zoom_pos; });
}

XCamReturn rk_aiq_uapi2_setOpZoomPosition(const rk_aiq_sys_ctx_t *ctx, int pos)
{
    return lens_op("rk_aiq_uapi2_setOpZoomPosition", ctx, [&](aiq_lens_state &lens) {
        // The check uses the lens's current range, and both ends are accepted. A refused position
        // leaves zoom_pos as it was.
        if (!within(pos, lens.zoom_min, lens.zoom_max))
            return XCAM_RETURN_ERROR_PARAM;
        lens.zoom_pos = pos;
        return XCAM_RETURN_NO_ERROR;
    });
}

XCamReturn rk_aiq_uapi2_endOpZoomChange(const rk_aiq_sys_ctx_t *ctx)
{
    return lens_op("rk_aiq_uapi2_endOpZoomChange", ctx, [](aiq_lens_state &lens) {
        // Only counts completed zoom changes; no position or range changes.
        ++lens.zoom_ends;
        return XCAM_RETURN_NO_ERROR;
    });
}

XCamReturn rk_aiq_uapi2_getFocusRange(const rk_aiq_sys_ctx_t *ctx, rk_aiq_af_focusrange *range)
{
    return lens_read("rk_aiq_uapi2_getFocusRange", ctx, range,
                     [](const aiq_lens_state &lens, rk_aiq_af_focusrange *out) {
                         *out = {lens.focus_min, lens.focus_max};
                     });
}

XCamReturn rk_aiq_uapi2_getFocusPosition(const rk_aiq_sys_ctx_t *ctx, short *pos)
{
    return lens_read("rk_aiq_uapi2_getFocusPosition", ctx, pos,
                     [](const aiq_lens_state &lens, short *out) { *out = lens.focus_pos; });
}

XCamReturn rk_aiq_uapi2_setFocusPosition(const rk_aiq_sys_ctx_t *ctx, short pos)
{
    return lens_op("rk_aiq_uapi2_setFocusPosition", ctx, [&](aiq_lens_state &lens) {
        // The short is widened to int32_t and compared with focus_min..focus_max inclusive. A
        // refused position leaves focus_pos unchanged.
        if (!within(pos, lens.focus_min, lens.focus_max))
            return XCAM_RETURN_ERROR_PARAM;
        lens.focus_pos = pos;
        return XCAM_RETURN_NO_ERROR;
    });
}

// state must point to writable storage. It receives a copy of the lens, which is created with the
// initial value if it was never touched. Returns false only when the visit fails, that is, for a
// null or dead handle.
bool aiq_test_lens(const void *ctx, aiq_lens_state *state)
{
    return aiq_ctx_visit(ctx, [&](aiq_ctx &record) {
               *state = aiq_attr_slot(record, kLens);
               return XCAM_RETURN_NO_ERROR;
           }) == XCAM_RETURN_NO_ERROR;
}

bool aiq_test_set_lens(const void *ctx, const aiq_lens_state &state)
{
    // Inverted ranges are refused before the context is visited, so this path never stores a range
    // whose min exceeds its max. The positions are not checked against the new ranges.
    if (state.zoom_min > state.zoom_max || state.focus_min > state.focus_max)
        return false;
    return aiq_ctx_visit(ctx, [&](aiq_ctx &record) {
               aiq_attr_slot(record, kLens) = state;
               return XCAM_RETURN_NO_ERROR;
           }) == XCAM_RETURN_NO_ERROR;
}
