#pragma once
// Process-wide values of camera_panel, defined in app/main.cpp. Plain C names, so
// that modules written in C read them too.

#ifdef __cplusplus
extern "C" {
#endif

// Camera the preview shows (1 or 0). Main thread only.
extern int g_sensor_id;

// RGA rotation code the compositor applies to every camera frame (1 = 90, 2 = 180,
// 4 = 270 degrees). Never written while the program runs, so the compositor thread
// reads it without a lock.
extern int g_sensor_rotation;

#ifdef __cplusplus
}
#endif
