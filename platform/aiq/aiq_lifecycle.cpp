/*
 * Moves system contexts and camera groups between the initialised, prepared and started states,
 * using a table of allowed transitions for each step. aiq_lifecycle_step checks for an armed fault
 * and, for prepare, the working mode. Then, under the registry lock, it checks the context's kind
 * and current state against the step's rule before recording the new state. aiq_lifecycle_release
 * checks the kind in one visit and then releases the handle, which runs the destroy hooks.
 */
#include "aiq_lifecycle.h"

namespace {

struct StepRule {
    aiq_step step;
    // allowed_from is indexed by aiq_ctx_state's integer value, so its three entries must follow
    // that enum's order.
    bool allowed_from[3]; // by aiq_ctx_state: initialised, prepared, started
    aiq_ctx_state to;
};

// A stopped context is prepared again, so it may be re-prepared or restarted.
constexpr StepRule kRules[] = {
    {aiq_step::prepare, {true, true, false}, aiq_ctx_state::prepared},
    {aiq_step::start, {false, true, false}, aiq_ctx_state::started},
    {aiq_step::stop, {false, false, true}, aiq_ctx_state::prepared},
};

bool mode_known(int mode)
{
    return mode == RK_AIQ_WORKING_MODE_NORMAL || mode == RK_AIQ_WORKING_MODE_ISP_HDR2 ||
           mode == RK_AIQ_WORKING_MODE_ISP_HDR3;
}

} // namespace

XCamReturn aiq_lifecycle_step(const char *op, const void *handle, aiq_ctx_kind kind, aiq_step step,
                              int mode)
{
    XCamReturn status = XCAM_RETURN_NO_ERROR;
    if (aiq_fault(op, &status))
        return status;
    // The mode is checked before the handle, so a bad mode returns ERROR_PARAM even for a live
    // context in any state.
    if (step == aiq_step::prepare && !mode_known(mode))
        return XCAM_RETURN_ERROR_PARAM;
    // Worked example: start maps to row 1. A started context asked to start finds allowed_from[2]
    // false and gets ERROR_ORDER, with its state unchanged.
    const StepRule &rule = kRules[static_cast<int>(step)];
    return aiq_ctx_visit(handle, [&](aiq_ctx &ctx) {
        if (ctx.kind != kind)
            return XCAM_RETURN_ERROR_PARAM;
        if (!rule.allowed_from[static_cast<int>(ctx.state)])
            return XCAM_RETURN_ERROR_ORDER;
        ctx.state = rule.to;
        // Only prepare records the mode; start and stop keep the mode of the last prepare.
        if (step == aiq_step::prepare)
            ctx.working_mode = mode;
        return XCAM_RETURN_NO_ERROR;
    });
}

XCamReturn aiq_lifecycle_release(const void *handle, aiq_ctx_kind kind)
{
    // The kind is checked first, so a handle of the other kind gets ERROR_PARAM and stays
    // registered.
    XCamReturn status = aiq_ctx_visit(handle, [&](aiq_ctx &ctx) {
        return ctx.kind == kind ? XCAM_RETURN_NO_ERROR : XCAM_RETURN_ERROR_PARAM;
    });
    if (status != XCAM_RETURN_NO_ERROR)
        return status;
    return aiq_ctx_release(handle) ? XCAM_RETURN_NO_ERROR : XCAM_RETURN_ERROR_PARAM;
}
