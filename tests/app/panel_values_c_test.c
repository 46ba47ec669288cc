// The process-wide panel values from C: this C main unit defines them, as
// camera_panel's main unit does, and the preview screen (C++) writes g_sensor_id by
// its plain name: two clicks on "Switch" take it to 0 and back to 1.

#include "c_check.h"
#include "panel_values.h"
#include "preview_c_rig.h"

int g_sensor_id = 1;
int g_sensor_rotation = 1;

int main(void)
{
    preview_c_rig_start();
    preview_c_rig_click_switch();
    C_CHECK_EQ(g_sensor_id, 0);
    preview_c_rig_click_switch();
    C_CHECK_EQ(g_sensor_id, 1);
    preview_c_rig_stop();
    return 0;
}
