// Single-camera engine start-up and shutdown, the stored frame rate, and taking
// over a context created elsewhere.

#include "isp_startup.h"

#include <cstdio>

namespace {

// Every camera starts at the rate stored for camera 0.
constexpr char kKeyStartupFps[] = "isp.0.adjustment:fps";
constexpr int kDefaultFps = 30;
constexpr char kStartupSubScene[] = "day";

} // namespace

int sample_common_isp_init(int cam_id, int mode, bool multi_cam, const char *iq_file_dir)
{
    (void)multi_cam;
    if (!isp_cam_in_range(cam_id)) {
        RK_LOGE("%s : cam_id is over 3\n", __FUNCTION__);
        return -1;
    }
    setvbuf(stdout, nullptr, _IOLBF, 0);
    if (iq_file_dir == nullptr) {
        RK_LOGE("rk_isp_init : not start.\n");
        isp_set_aiq_slot(cam_id, nullptr);
        return 0;
    }
    isp_apply_working_mode(cam_id, mode);
    rk_aiq_static_info_t info;
    if (isp_read_static_info(cam_id, &info) != 0)
        return -1;
    const char *sensor = info.sensor_info.sensor_name;
    RK_LOGI("ID: %d, sensor_name is %s, iqfiles is %s\n", cam_id, sensor, iq_file_dir);
    isp_preset_scene(sensor, isp_main_scene_of(mode), kStartupSubScene);
    // A null context leaves the slot empty, which stops the next steps at the guard.
    isp_set_aiq_slot(cam_id, rk_aiq_uapi2_sysctl_init(sensor, iq_file_dir, nullptr, nullptr));
    return 0;
}

// Works on the single-camera table whatever the mode, so it checks that table.
int sample_common_isp_run(int cam_id)
{
    if (isp_check_slot(false, cam_id, __FUNCTION__, __LINE__) != 0)
        return -1;
    rk_aiq_sys_ctx_t *ctx = isp_aiq_slot(cam_id);
    auto mode = static_cast<rk_aiq_working_mode_t>(g_WDRMode[cam_id]);
    if (rk_aiq_uapi2_sysctl_prepare(ctx, 0, 0, mode) != XCAM_RETURN_NO_ERROR) {
        RK_LOGE("rkaiq engine prepare failed !\n");
        rk_aiq_uapi2_sysctl_deinit(ctx);
        isp_set_aiq_slot(cam_id, nullptr);
        return -1;
    }
    RK_LOGI("rk_aiq_uapi2_sysctl_init/prepare succeed\n");
    if (rk_aiq_uapi2_sysctl_start(ctx) != XCAM_RETURN_NO_ERROR) {
        RK_LOGE("rk_aiq_uapi2_sysctl_start  failed\n");
        return -1;
    }
    RK_LOGI("rk_aiq_uapi2_sysctl_start succeed\n");
    return 0;
}

int rk_isp_set_from_ini(int cam_id)
{
    if (isp_check_cam_ctx(cam_id) != 0)
        return -1;
    RK_LOGI("start\n");
    rk_isp_set_frame_rate(cam_id, rk_param_get_int(kKeyStartupFps, kDefaultFps));
    RK_LOGI("end\n");
    return 0;
}

int rk_isp_init(int cam_id, const char *iq_file_dir)
{
    RK_LOGI("cam_id is %d\n", cam_id);
    if (isp_begin_startup(0, iq_file_dir) != 0)
        return -1;
    const char *hdr_text = nullptr;
    int mode = isp_hdr_working_mode(cam_id, &hdr_text);
    RK_LOGI("cam_id is %d, hdr_mode is %s\n", cam_id, hdr_text);
    int ret = sample_common_isp_init(cam_id, mode, true, g_iq_file_dir_);
    ret |= sample_common_isp_run(cam_id);
    ret |= rk_isp_set_from_ini(cam_id);
    return ret;
}

// Stops the single-camera table's context whatever the mode, so it checks that
// table: the engine is never handed an empty slot.
int rk_isp_deinit(int cam_id)
{
    RK_LOGI("cam_id is %d\n", cam_id);
    if (isp_check_slot(false, cam_id, __FUNCTION__, __LINE__) != 0)
        return -1;
    rk_aiq_sys_ctx_t *ctx = isp_aiq_slot(cam_id);
    RK_LOGI("rk_aiq_uapi2_sysctl_stop enter\n");
    rk_aiq_uapi2_sysctl_stop(ctx, false);
    RK_LOGI("rk_aiq_uapi2_sysctl_deinit enter\n");
    rk_aiq_uapi2_sysctl_deinit(ctx);
    RK_LOGI("rk_aiq_uapi2_sysctl_deinit exit\n");
    isp_set_aiq_slot(cam_id, nullptr);
    return 0;
}

int rk_isp_setExpSwAttr(int cam_id, rk_aiq_sys_ctx_t *ctx)
{
    if (ctx == nullptr) {
        RK_LOGE("rk_isp_set_exp: ctx error\n");
        return -1;
    }
    if (!isp_cam_in_range(cam_id)) {
        RK_LOGE("%s : cam_id is over 3\n", __FUNCTION__);
        return -1;
    }
    isp_set_aiq_slot(cam_id, ctx);
    return rk_isp_set_from_ini(cam_id);
}
