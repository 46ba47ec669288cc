#pragma once
// The live-preview screen on a real LVGL (lvgl_harness), driven from a C program.

#ifdef __cplusplus
extern "C" {
#endif

// lv_init, an in-memory display and a pointer device, then the preview of camera 1.
void preview_c_rig_start(void);
// A finger's click on the preview's "Switch" button.
void preview_c_rig_click_switch(void);
// Stops the preview, then LVGL.
void preview_c_rig_stop(void);

#ifdef __cplusplus
}
#endif
