// Camera-group engine start-up and shutdown.

#include "isp_startup.h"

#include <cstdio>

namespace {

// One sensor count for every group, since the key has no group number in it; 6 when unset.
constexpr char kKeySensorNum[] = "avs:sensor_num";
constexpr int kDefaultSensorNum = 6;
// Each name slot holds at most 127 characters plus the terminator; snprintf cuts a longer sensor
// name.
constexpr size_t kNameSlot = 128;
constexpr char kStartupSubScene[] = "day";

// Adds camera index `index` to the group configuration, its name copied into
// `name_slot`, and pre-sets its scene.
int add_group_sensor(rk_aiq_camgroup_instance_cfg_t *cfg, int group_id, int index, int mode,
                     const char *iq_file_dir, char (&name_slot)[kNameSlot])
{
    rk_aiq_static_info_t info;
    if (isp_read_static_info(index, &info) != 0)
        return -1;
    const char *sensor = info.sensor_info.sensor_name;
    RK_LOGI("cam_group_id:%d, cam_id: %d, sensor_name is %s, iqfiles is %s\n", group_id, index,
            sensor, iq_file_dir);
    // The configuration keeps only a pointer, so the name is copied into the caller's names row,
    // which outlives the call to create.
    std::snprintf(name_slot, sizeof(name_slot), "%s", sensor);
    cfg->sns_ent_nm_array[index] = name_slot;
    RK_LOGI("camgroup_cfg.sns_ent_nm_array[%d] is %s\n", index, name_slot);
    // The preset's status is not checked. A failure shows only in the log, and the sensor is still
    // added.
    isp_preset_scene(sensor, isp_main_scene_of(mode), kStartupSubScene);
    return 0;
}

} // namespace

// The group is always made of camera indices 0 up to the stored sensor count,
// whatever the group number.
int isp_camera_group_init(int cam_group_id, int mode, bool multi_cam, const char *iq_file_dir)
{
    (void)multi_cam;
    if (!isp_cam_in_range(cam_group_id)) {
        RK_LOGE("%s : cam_id is over 3\n", __FUNCTION__);
        return -1;
    }
    if (iq_file_dir == nullptr) {
        RK_LOGE("%s : no iq file dir\n", __FUNCTION__);
        return -1;
    }
    rk_aiq_camgroup_instance_cfg_t cfg = {};
    char names[RK_AIQ_CAM_GROUP_MAX_CAMS][kNameSlot] = {};
    cfg.sns_num = rk_param_get_int(kKeySensorNum, kDefaultSensorNum);
    RK_LOGI("camgroup_cfg.sns_num is %d\n", cfg.sns_num);
    // The count is checked before the loop because index i addresses names[i] and
    // sns_ent_nm_array[i]. A count of 0 passes and creates a group with no sensors.
    if (cfg.sns_num < 0 || cfg.sns_num > RK_AIQ_CAM_GROUP_MAX_CAMS) {
        RK_LOGE("camgroup_cfg.sns_num %d is not in 0..%d\n", cfg.sns_num,
                RK_AIQ_CAM_GROUP_MAX_CAMS);
        return -1;
    }
    // The first sensor without static info stops start-up before create, leaving the group slot as
    // it was.
    for (int i = 0; i < cfg.sns_num; ++i)
        if (add_group_sensor(&cfg, cam_group_id, i, mode, iq_file_dir, names[i]) != 0)
            return -1;
    cfg.config_file_dir = iq_file_dir;
    rk_aiq_camgroup_ctx_t *ctx = rk_aiq_uapi2_camgroup_create(&cfg);
    // The slot is written before the null check, so a failed create leaves the slot empty and
    // later guards refuse it.
    isp_set_group_slot(cam_group_id, ctx);
    if (ctx == nullptr) {
        RK_LOGE("create camgroup ctx error!\n");
        return -1;
    }
    RK_LOGI("rk_aiq_uapi2_camgroup_create over\n");
    int ret = rk_aiq_uapi2_camgroup_prepare(ctx, static_cast<rk_aiq_working_mode_t>(mode));
    RK_LOGI("rk_aiq_uapi2_camgroup_prepare over\n");
    // Start runs even after a failed prepare. The results are OR'ed, so a nonzero result says that
    // one failed, not which: -1 | -2 gives -1.
    ret |= rk_aiq_uapi2_camgroup_start(ctx);
    RK_LOGI("rk_aiq_uapi2_camgroup_start over\n");
    return ret;
}

// Stops the group table's context whatever the mode, so it checks that table.
int isp_camera_group_stop(int cam_group_id)
{
    if (isp_check_slot(true, cam_group_id, __FUNCTION__, __LINE__) != 0)
        return -1;
    rk_aiq_camgroup_ctx_t *ctx = isp_group_slot(cam_group_id);
    RK_LOGI("rk_aiq_uapi2_camgroup_stop enter\n");
    rk_aiq_uapi2_camgroup_stop(ctx);
    RK_LOGI("rk_aiq_uapi2_camgroup_destroy enter\n");
    rk_aiq_uapi2_camgroup_destroy(ctx);
    RK_LOGI("rk_aiq_uapi2_camgroup_destroy exit\n");
    // The slot is emptied after destroy, so a second stop stops at the guard.
    isp_set_group_slot(cam_group_id, nullptr);
    return 0;
}

// The group's working mode goes to the engine only: HDR_MODE and g_WDRMode
// stay as they are.
int rk_isp_group_init(int cam_group_id, const char *iq_file_dir)
{
    RK_LOGI("cam_group_id is %d\n", cam_group_id);
    // This sets group mode 1 and stores the directory, or the default when null; a directory that
    // is too long refuses before either.
    if (isp_begin_startup(1, iq_file_dir) != 0)
        return -1;
    const char *hdr_text = nullptr;
    int mode = isp_hdr_working_mode(cam_group_id, &hdr_text);
    RK_LOGI("cam_group_id is %d, hdr_mode is %s\n", cam_group_id, hdr_text);
    // The stored copy is passed rather than the argument, so a null argument still reaches the
    // engine as the default directory.
    int ret = isp_camera_group_init(cam_group_id, mode, false, g_iq_file_dir_);
    // The stored frame rate is applied even when group start-up failed; the two results are OR'ed.
    ret |= rk_isp_set_from_ini(cam_group_id);
    return ret;
}

int rk_isp_group_deinit(int cam_group_id)
{
    RK_LOGI("cam_group_id is %d\n", cam_group_id);
    return isp_camera_group_stop(cam_group_id);
}
