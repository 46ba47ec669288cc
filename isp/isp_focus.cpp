// Focus and zoom: the focus mode, stepwise optical zoom and manual focus, and the
// one-shot focus that ends a zoom change. Each step starts from the engine's
// current lens position; the stored levels only answer the getters.

#include "isp_internal.h"

#include <cstring>

namespace {

constexpr char kKeyAfMode[] = "isp.%d.auto_focus:af_mode";
constexpr char kKeyZoomLevel[] = "isp.%d.auto_focus:zoom_level";
constexpr char kKeyFocusLevel[] = "isp.%d.auto_focus:focus_level";
constexpr char kAfModeAuto[] = "auto";

constexpr int kZoomStep = 20;
constexpr int kFocusStep = 1;

struct AfModeEntry {
    const char *text;
    rk_aiq_af_op_mode_t mode;
};

constexpr AfModeEntry kAfModes[] = {
    {kAfModeAuto, RK_AIQ_AF_MODE_AUTO},
    {"semi-auto", RK_AIQ_AF_MODE_SEMI_AUTO},
    {"manual", RK_AIQ_AF_MODE_MANUAL},
};

const AfModeEntry *af_mode_for(const char *text)
{
    for (const AfModeEntry &entry : kAfModes)
        if (std::strcmp(text, entry.text) == 0)
            return &entry;
    return nullptr;
}

bool focus_is_auto(int cam_id)
{
    const char *mode = rk_param_get_string(isp_format_key(kKeyAfMode, cam_id).text, kAfModeAuto);
    return std::strcmp(mode, kAfModeAuto) == 0;
}

// Position plus step, wrapped to the lens's signed 16-bit focus positions (done
// in unsigned arithmetic, so no step can overflow).
short wrap_focus_target(short position, int step)
{
    uint32_t sum =
        static_cast<uint32_t>(static_cast<int32_t>(position)) + static_cast<uint32_t>(step);
    return static_cast<short>(static_cast<uint16_t>(sum));
}

} // namespace

int rk_isp_get_af_mode(int cam_id, const char **value)
{
    return isp_get_string(cam_id, kKeyAfMode, value, kAfModeAuto);
}

int rk_isp_get_zoom_level(int cam_id, int *value)
{
    return isp_get_int(cam_id, kKeyZoomLevel, value);
}

int rk_isp_get_focus_level(int cam_id, int *value)
{
    return isp_get_int(cam_id, kKeyFocusLevel, value);
}

// An accepted text is stored even when the engine refuses the mode; the engine's
// answer shows only in the log line.
int rk_isp_set_af_mode(int cam_id, const char *value)
{
    if (isp_check_cam_ctx(cam_id) != 0)
        return -1;
    if (value == nullptr)
        return -1;
    const AfModeEntry *entry = af_mode_for(value);
    if (entry == nullptr)
        return -1;
    int status = rk_aiq_uapi2_setFocusMode(rkuvc_aiq_get_ctx(cam_id), entry->mode);
    RK_LOGI("set af mode: %s, ret: %d\n", value, status);
    isp_store_string(cam_id, kKeyAfMode, value);
    return 0;
}

// The zoom moves in every focus mode and never stops short at a limit: a target
// beyond the range is refused whole.
int rk_isp_af_zoom_change(int cam_id, int step)
{
    if (isp_check_cam_ctx(cam_id) != 0)
        return -1;
    rk_aiq_sys_ctx_t *ctx = rkuvc_aiq_get_ctx(cam_id);
    rk_aiq_af_zoomrange range{};
    int status = rk_aiq_uapi2_getZoomRange(ctx, &range);
    if (status != XCAM_RETURN_NO_ERROR) {
        RK_LOGE("get zoom range fail: %d\n", status);
        return status;
    }
    int position = 0;
    rk_aiq_uapi2_getOpZoomPosition(ctx, &position);
    // 64 bits wide, so that no step can overflow the sum.
    int64_t target = static_cast<int64_t>(position) + step;
    if (target < range.min_pos || target > range.max_pos) {
        RK_LOGE("set zoom: %d over range [%d, %d]\n", static_cast<int>(target), range.min_pos,
                range.max_pos);
        return -1;
    }
    status = rk_aiq_uapi2_setOpZoomPosition(ctx, static_cast<int>(target));
    RK_LOGI("set zoom: %d, ret: %d\n", static_cast<int>(target), status);
    isp_store_int(cam_id, kKeyZoomLevel, static_cast<int>(target));
    return status;
}

// In automatic focus mode the engine owns the focus, so a step does nothing.
int rk_isp_af_focus_change(int cam_id, int step)
{
    if (isp_check_cam_ctx(cam_id) != 0)
        return -1;
    if (focus_is_auto(cam_id))
        return 0;
    rk_aiq_sys_ctx_t *ctx = rkuvc_aiq_get_ctx(cam_id);
    rk_aiq_af_focusrange range{};
    int status = rk_aiq_uapi2_getFocusRange(ctx, &range);
    if (status != XCAM_RETURN_NO_ERROR) {
        RK_LOGE("get focus range fail: %d\n", status);
        return status;
    }
    short position = 0;
    rk_aiq_uapi2_getFocusPosition(ctx, &position);
    short target = wrap_focus_target(position, step);
    if (target < range.min_pos || target > range.max_pos) {
        RK_LOGE("before set getFocusPosition: %d over range (%d, %d)\n", target, range.min_pos,
                range.max_pos);
        return -1;
    }
    status = rk_aiq_uapi2_setFocusPosition(ctx, target);
    RK_LOGI("set setFocusPosition: %d, ret: %d\n", target, status);
    isp_store_int(cam_id, kKeyFocusLevel, target);
    return status;
}

int rk_isp_af_zoom_in(int cam_id)
{
    return rk_isp_af_zoom_change(cam_id, kZoomStep);
}

int rk_isp_af_zoom_out(int cam_id)
{
    return rk_isp_af_zoom_change(cam_id, -kZoomStep);
}

int rk_isp_af_focus_in(int cam_id)
{
    return rk_isp_af_focus_change(cam_id, kFocusStep);
}

int rk_isp_af_focus_out(int cam_id)
{
    return rk_isp_af_focus_change(cam_id, -kFocusStep);
}

// The guard keeps a number without an engine context away from the engine.
int rk_isp_af_focus_once(int cam_id)
{
    RK_LOGI("af_focus_once\n");
    if (isp_check_cam_ctx(cam_id) != 0)
        return -1;
    return rk_aiq_uapi2_endOpZoomChange(rkuvc_aiq_get_ctx(cam_id));
}
