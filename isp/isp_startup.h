#pragma once
// Internal to the ISP module: steps that the engine start-ups and the scene
// set-up share.

#include "isp_internal.h"

// Takes `iq_file_dir` (null: "/etc/iqfiles") as the module's IQ directory, sets
// the mode flag and logs the directory. A directory that does not fit is logged
// and refused with -1, changing nothing.
int isp_begin_startup(int group_mode, const char *iq_file_dir);

// The working mode that the stored HDR setting of `cam_id` selects: 16 (HDR2)
// for exactly "HDR2", else 0. `hdr_text` receives the setting ("close" when
// none is stored).
int isp_hdr_working_mode(int cam_id, const char **hdr_text);

// "hdr" for a non-zero working mode, else "normal".
const char *isp_main_scene_of(int working_mode);

// Records the camera's working mode and exports it as HDR_MODE for the engine.
void isp_apply_working_mode(int cam_id, int working_mode);

// Static information of a camera index, zeroed first; logs the sensor's phy id
// when it is unknown. -1, logged, when the engine knows no camera there.
int isp_read_static_info(int index, rk_aiq_static_info_t *info);

// The engine's scene pre-set for a sensor; a negative result is logged. Returns
// the engine's status.
int isp_preset_scene(const char *sensor_name, const char *main, const char *sub);
