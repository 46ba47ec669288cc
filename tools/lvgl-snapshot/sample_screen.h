// The sample screen the snapshot shows: one of each widget in each look.
#ifndef LVGL_SNAPSHOT_SAMPLE_SCREEN_H
#define LVGL_SNAPSHOT_SAMPLE_SCREEN_H

#include "lvgl.h"

// Builds the sample on the active screen of the default display.
void sample_screen_build();

#endif
