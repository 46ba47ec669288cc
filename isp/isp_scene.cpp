// Scene set-up for an engine context that its user creates itself.

#include "isp_startup.h"

#include <cstdio>
#include <cstring>

namespace {

// The sub scene of the stored scenario; the texts belong to the store.
const char *stored_sub_scene(const char *scenario)
{
    // Any scenario text other than "normal", unknown ones included, reads the custom1 sub scene.
    if (std::strcmp(scenario, "normal") == 0)
        return rk_param_get_string("isp:normal_scene", "day");
    return rk_param_get_string("isp:custom1_scene", "night");
}

} // namespace

int rk_isp_configure_media_pipeline(int cam_id)
{
    RK_LOGI("cam_id is %d\n", cam_id);
    if (!isp_cam_in_range(cam_id)) {
        RK_LOGE("%s : cam_id is over 3\n", __FUNCTION__);
        return -1;
    }
    // Single-camera mode is set first, so later guards check the single-camera table, even if this
    // call then refuses.
    isp_set_group_mode(0);
    const char *scenario = rk_param_get_string("isp:scenario", "normal");
    const char *sub = stored_sub_scene(scenario);
    // A sub scene too long for the buffer is refused rather than cut, and is checked before
    // copying, so sub_scene keeps its old text.
    if (std::strlen(sub) >= sizeof(sub_scene)) {
        RK_LOGE("sub scene %s is longer than %zu characters\n", sub, sizeof(sub_scene) - 1);
        return -1;
    }
    std::snprintf(sub_scene, sizeof(sub_scene), "%s", sub);
    const char *hdr_text = nullptr;
    int mode = isp_hdr_working_mode(cam_id, &hdr_text);
    RK_LOGI("cam_id is %d, hdr_mode is %s, scenario is %s\n", cam_id, hdr_text, scenario);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    isp_apply_working_mode(cam_id, mode);
    rk_aiq_static_info_t info;
    if (isp_read_static_info(cam_id, &info) != 0)
        return -1;
    RK_LOGI("ID: %d, sensor_name is %s\n", cam_id, info.sensor_info.sensor_name);
    // The main scene follows the working mode: "hdr" for HDR2, else "normal".
    std::snprintf(main_scene, sizeof(main_scene), "%s", isp_main_scene_of(mode));
    RK_LOGI("main_scene is %s, sub_scene is %s\n", main_scene, sub_scene);
    RK_LOGI("rk_aiq_uapi2_sysctl_preInit_scene begin\n");
    // No context is created here; the result is the preset's status alone.
    int ret = isp_preset_scene(info.sensor_info.sensor_name, main_scene, sub_scene);
    RK_LOGI("rk_aiq_uapi2_sysctl_preInit_scene over\n");
    return ret;
}
