/*
 * Start-up steps shared by the single-camera and group paths. They store the IQ file directory and
 * the mode flag, turn the stored HDR text into a working mode and publish it, read a sensor's
 * static info, and preset a scene. rk_isp_init and rk_isp_group_init call isp_begin_startup first,
 * then isp_hdr_working_mode.
 */
#include "isp_startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kDefaultIqDir[] = "/etc/iqfiles";

} // namespace

int isp_begin_startup(int group_mode, const char *iq_file_dir)
{
    const char *dir = iq_file_dir != nullptr ? iq_file_dir : kDefaultIqDir;
    // The length is checked before the mode flag changes, so a refused directory changes neither
    // the flag nor the stored directory.
    if (std::strlen(dir) >= sizeof(g_iq_file_dir_)) {
        RK_LOGE("iq file dir is longer than %zu characters\n", sizeof(g_iq_file_dir_) - 1);
        return -1;
    }
    isp_set_group_mode(group_mode);
    std::snprintf(g_iq_file_dir_, sizeof(g_iq_file_dir_), "%s", dir);
    RK_LOGI("g_iq_file_dir_ is %s\n", g_iq_file_dir_);
    return 0;
}

int isp_hdr_working_mode(int cam_id, const char **hdr_text)
{
    *hdr_text = rk_param_get_string(isp_format_key(ISP_KEY_HDR, cam_id).text, "close");
    // Only the exact text "HDR2" selects HDR2. "close", an unset key or any other text gives
    // normal mode.
    return std::strcmp(*hdr_text, "HDR2") == 0 ? RK_AIQ_WORKING_MODE_ISP_HDR2
                                               : RK_AIQ_WORKING_MODE_NORMAL;
}

const char *isp_main_scene_of(int working_mode)
{
    return working_mode != RK_AIQ_WORKING_MODE_NORMAL ? "hdr" : "normal";
}

void isp_apply_working_mode(int cam_id, int working_mode)
{
    // cam_id indexes g_WDRMode unchecked; the shown callers test isp_cam_in_range first.
    g_WDRMode[cam_id] = working_mode;
    // 16 bytes hold any int in decimal: "-2147483648" is 11 characters plus the terminator.
    char text[16];
    std::snprintf(text, sizeof(text), "%d", working_mode);
    setenv("HDR_MODE", text, 1);
}

int isp_read_static_info(int index, rk_aiq_static_info_t *info)
{
    *info = rk_aiq_static_info_t{};
    if (rk_aiq_uapi2_sysctl_enumStaticMetas(index, info) != XCAM_RETURN_NO_ERROR) {
        RK_LOGE("no static info for camera %d\n", index);
        return -1;
    }
    // A phyId of -1 only logs a warning; the read still succeeds.
    if (info->sensor_info.phyId == -1)
        RK_LOGI("WARN: aiq_static_info.sensor_info.phyId is %d\n", info->sensor_info.phyId);
    return 0;
}

int isp_preset_scene(const char *sensor_name, const char *main, const char *sub)
{
    int status = rk_aiq_uapi2_sysctl_preInit_scene(sensor_name, main, sub);
    // Only a negative status is logged, but the status is returned either way.
    if (status < 0)
        RK_LOGE("%s: failed to set scene\n", sensor_name);
    return status;
}
