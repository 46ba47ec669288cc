#pragma once
// The live-preview screen: the camera picture full-screen (composed beneath the UI
// by the compositor through one video window) with "Switch", "setting", "LED" and
// "RELAY" along the bottom edge.
//
// UI thread only (the UI loop and LVGL callbacks). The screen owns its LVGL objects
// and its transparent background image from preview_start until preview_stop. The
// LED and RELAY levels belong to the buttons and outlive any number of rebuilds.

// Registers the full-screen video window for the camera last set with
// preview_set_sensor_id, then builds the screen on the active screen of the default
// display. `return_cb`, when not null, is called once by preview_stop. The caller
// stops a shown preview before starting it again.
void preview_start(void (*return_cb)(void));

// Deletes the screen's objects, frees the background, calls and forgets the return
// callback, then empties the video-window table. Safe when no preview is shown: it
// then deletes, frees and calls nothing.
void preview_stop(void);

// Names the camera that the next preview_start shows; changes nothing else.
void preview_set_sensor_id(int sensor_id);
