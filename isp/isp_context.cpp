// The module's engine contexts: one slot per camera number and one per camera
// group, the mode flag that picks the table, and the camera-slot guard.

#include "isp_internal.h"

int g_WDRMode[ISP_CAM_SLOTS];
char g_iq_file_dir_[ISP_IQ_DIR_MAX];
char main_scene[ISP_SCENE_MAX];
char sub_scene[ISP_SCENE_MAX];

namespace {

rk_aiq_sys_ctx_t *g_aiq_ctx[ISP_CAM_SLOTS];
rk_aiq_camgroup_ctx_t *g_camera_group_ctx[ISP_CAM_SLOTS];
int rkuvc_aiq_use_group;

} // namespace

bool isp_cam_in_range(int cam_id)
{
    return cam_id >= 0 && cam_id < ISP_CAM_SLOTS;
}

int isp_group_mode()
{
    return rkuvc_aiq_use_group;
}

void isp_set_group_mode(int group_mode)
{
    rkuvc_aiq_use_group = group_mode;
}

rk_aiq_sys_ctx_t *isp_aiq_slot(int cam_id)
{
    return isp_cam_in_range(cam_id) ? g_aiq_ctx[cam_id] : nullptr;
}

void isp_set_aiq_slot(int cam_id, rk_aiq_sys_ctx_t *ctx)
{
    if (isp_cam_in_range(cam_id))
        g_aiq_ctx[cam_id] = ctx;
}

rk_aiq_camgroup_ctx_t *isp_group_slot(int group_id)
{
    return isp_cam_in_range(group_id) ? g_camera_group_ctx[group_id] : nullptr;
}

void isp_set_group_slot(int group_id, rk_aiq_camgroup_ctx_t *ctx)
{
    if (isp_cam_in_range(group_id))
        g_camera_group_ctx[group_id] = ctx;
}

int isp_check_slot(bool group, int cam_id, const char *func, int line)
{
    bool filled = group ? isp_group_slot(cam_id) != nullptr : isp_aiq_slot(cam_id) != nullptr;
    if (filled)
        return 0;
    const char *refusal =
        group ? "camera_group_id is over 3 or not init\n" : "camera_id is over 3 or not init\n";
    RK_LOG(RK_LOG_LEVEL_ERROR, RK_LOG_MODULE_WORD, "\33[31m\33[1m%s\33[0m", func,
           static_cast<RK_U32>(line), refusal);
    return -1;
}

int isp_check_cam_ctx(int cam_id)
{
    return isp_check_slot(rkuvc_aiq_use_group != 0, cam_id, __FUNCTION__, __LINE__);
}

// A group context stands in for a system context in every attribute call.
rk_aiq_sys_ctx_t *rkuvc_aiq_get_ctx(int cam_id)
{
    if (rkuvc_aiq_use_group)
        return reinterpret_cast<rk_aiq_sys_ctx_t *>(isp_group_slot(cam_id));
    return isp_aiq_slot(cam_id);
}
