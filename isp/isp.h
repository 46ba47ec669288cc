#pragma once
// ISP image control: camera-engine contexts per camera (or camera group), engine
// start-up and shutdown, and the image properties, each kept in the parameter
// store under "isp.<cam_id>.<section>:<name>" and applied to the camera engine
// where it offers the setting.
//
// Not thread-safe: the caller serialises every call into the module. Every
// property function takes the camera number first (the group number in group
// mode) and returns -1 when no engine context exists for it. A getter answers
// from the parameter store only (-1, null, or "auto" for af_mode when nothing is
// stored) and returns 0; a returned text belongs to the store. A setter applies
// the value where the engine offers it, stores it, and returns the engine's
// status (0 when it makes no engine call).

#include "rkaiq.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ISP_CAM_SLOTS 8
#define ISP_IQ_DIR_MAX 256
#define ISP_SCENE_MAX 32

// Working mode of each camera number as the last start-up chose it: 0 linear,
// 16 HDR2.
extern int g_WDRMode[ISP_CAM_SLOTS];
// The tuning-file directory handed to the engine.
extern char g_iq_file_dir_[ISP_IQ_DIR_MAX];
// Scenes of the last scene set-up: "normal" or "hdr", and the stored sub scene.
extern char main_scene[ISP_SCENE_MAX];
extern char sub_scene[ISP_SCENE_MAX];

// ---- Contexts -------------------------------------------------------------
// The engine context of a camera number in the current mode (a group context in
// group mode); null for an empty slot or a number outside 0..7.
rk_aiq_sys_ctx_t *rkuvc_aiq_get_ctx(int cam_id);
// 0 when the current mode's slot of `cam_id` holds a context; else logs and -1.
int isp_check_cam_ctx(int cam_id);

// ---- Engine start-up and shutdown -------------------------------------------
// Single camera: rk_isp_init, property calls, rk_isp_deinit. Group:
// rk_isp_group_init, property calls with the group number, rk_isp_group_deinit.
// A context created elsewhere: rk_isp_configure_media_pipeline before it is
// created, rk_isp_setExpSwAttr once it exists, property calls, rk_isp_deinit.
int sample_common_isp_init(int cam_id, int mode, bool multi_cam, const char *iq_file_dir);
int sample_common_isp_run(int cam_id);
int isp_camera_group_init(int cam_group_id, int mode, bool multi_cam, const char *iq_file_dir);
int isp_camera_group_stop(int cam_group_id);
int rk_isp_set_from_ini(int cam_id);
int rk_isp_init(int cam_id, const char *iq_file_dir);
int rk_isp_deinit(int cam_id);
int rk_isp_group_init(int cam_group_id, const char *iq_file_dir);
int rk_isp_group_deinit(int cam_group_id);
int rk_isp_configure_media_pipeline(int cam_id);
int rk_isp_setExpSwAttr(int cam_id, rk_aiq_sys_ctx_t *ctx);

// ---- Picture adjustment ("adjustment"); percentages 0..100 --------------------
int rk_isp_set_frame_rate(int cam_id, int value);
int rk_isp_get_contrast(int cam_id, int *value);
int rk_isp_set_contrast(int cam_id, int value);
int rk_isp_get_brightness(int cam_id, int *value);
int rk_isp_set_brightness(int cam_id, int value);
int rk_isp_get_saturation(int cam_id, int *value);
int rk_isp_set_saturation(int cam_id, int value);
int rk_isp_get_sharpness(int cam_id, int *value);
int rk_isp_set_sharpness(int cam_id, int value);
int rk_isp_get_hue(int cam_id, int *value);
int rk_isp_set_hue(int cam_id, int value);
int rk_isp_get_hue_mode(int cam_id, int *value);
int rk_isp_set_hue_mode(int cam_id, int value);

// ---- Exposure ("exposure") ------------------------------------------------------
int rk_isp_get_exposure_mode(int cam_id, const char **value);
int rk_isp_set_exposure_mode(int cam_id, const char *value);
int rk_isp_get_gain_mode(int cam_id, const char **value);
int rk_isp_set_gain_mode(int cam_id, const char *value);
int rk_isp_get_exposure_time(int cam_id, const char **value);
int rk_isp_set_exposure_time(int cam_id, const char *value);
int rk_isp_get_exposure_gain(int cam_id, int *value);
int rk_isp_set_exposure_gain(int cam_id, int value);

// ---- Backlight and HDR ("blc") ----------------------------------------------------
int rk_isp_get_hdr(int cam_id, const char **value);
int rk_isp_set_hdr(int cam_id, const char *value);
int rk_isp_get_blc_region(int cam_id, const char **value);
int rk_isp_set_blc_region(int cam_id, const char *value);
int rk_isp_get_hlc(int cam_id, const char **value);
int rk_isp_set_hlc(int cam_id, const char *value);
int rk_isp_get_hdr_level(int cam_id, int *value);
int rk_isp_set_hdr_level(int cam_id, int value);
int rk_isp_get_blc_strength(int cam_id, int *value);
int rk_isp_set_blc_strength(int cam_id, int value);
int rk_isp_get_hlc_level(int cam_id, int *value);
int rk_isp_set_hlc_level(int cam_id, int value);
int rk_isp_get_dark_boost_level(int cam_id, int *value);
int rk_isp_set_dark_boost_level(int cam_id, int value);

// ---- White balance ("white_blance") -------------------------------------------------
int rk_isp_get_white_blance_style(int cam_id, const char **value);
int rk_isp_set_white_blance_style(int cam_id, const char *value);
int rk_isp_get_white_blance_ct(int cam_id, int *value);
int rk_isp_set_white_blance_ct(int cam_id, int value);

// ---- Enhancement ("enhancement") ------------------------------------------------------
int rk_isp_get_noise_reduce_mode(int cam_id, const char **value);
int rk_isp_set_noise_reduce_mode(int cam_id, const char *value);
int rk_isp_get_dehaze(int cam_id, const char **value);
int rk_isp_set_dehaze(int cam_id, const char *value);
int rk_isp_get_gray_scale_mode(int cam_id, const char **value);
int rk_isp_set_gray_scale_mode(int cam_id, const char *value);
int rk_isp_get_distortion_correction(int cam_id, const char **value);
int rk_isp_set_distortion_correction(int cam_id, const char *value);
int rk_isp_get_spatial_denoise_level(int cam_id, int *value);
int rk_isp_set_spatial_denoise_level(int cam_id, int value);
int rk_isp_get_temporal_denoise_level(int cam_id, int *value);
int rk_isp_set_temporal_denoise_level(int cam_id, int value);
int rk_isp_get_dehaze_level(int cam_id, int *value);
int rk_isp_set_dehaze_level(int cam_id, int value);
int rk_isp_get_fec_level(int cam_id, int *value);
int rk_isp_set_fec_level(int cam_id, int value);
int rk_isp_get_ldch_level(int cam_id, int *value);
int rk_isp_set_ldch_level(int cam_id, int value);

// ---- Video adjustment ("video_adjustment") ----------------------------------------------
int rk_isp_get_power_line_frequency_mode(int cam_id, const char **value);
int rk_isp_set_power_line_frequency_mode(int cam_id, const char *value);
int rk_isp_get_image_flip(int cam_id, const char **value);
int rk_isp_set_image_flip(int cam_id, const char *value);

// ---- Focus and zoom ("auto_focus") ----------------------------------------------------
int rk_isp_get_af_mode(int cam_id, const char **value);
int rk_isp_set_af_mode(int cam_id, const char *value);
int rk_isp_get_zoom_level(int cam_id, int *value);
int rk_isp_get_focus_level(int cam_id, int *value);
int rk_isp_af_zoom_change(int cam_id, int step);
int rk_isp_af_focus_change(int cam_id, int step);
int rk_isp_af_zoom_in(int cam_id);
int rk_isp_af_zoom_out(int cam_id);
int rk_isp_af_focus_in(int cam_id);
int rk_isp_af_focus_out(int cam_id);
int rk_isp_af_focus_once(int cam_id);

#ifdef __cplusplus
}
#endif
