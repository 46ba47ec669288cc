// The process-wide values that camera_panel's main unit defines, for the tests, which
// link the modules without that unit. Each test sets what it relies on.

#include "panel_values.h"

int g_sensor_id = 1;
int g_sensor_rotation = 1;
