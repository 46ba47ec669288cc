/*
 * C-linkage steps that start LVGL and the preview on camera 1, click its "Switch" button, and stop
 * the preview before LVGL.
 */
#include "preview_c_rig.h"

#include "lvgl_harness.h"
#include "preview.h"

namespace ui = lvgl_harness;

void preview_c_rig_start(void)
{
    ui::start(480, 400);
    preview_set_sensor_id(1);
    preview_start(nullptr);
    ui::run_ms(40);
}

void preview_c_rig_click_switch(void)
{
    // The screen's image holds the four buttons, "Switch" first.
    lv_obj_t *image = lv_obj_get_child(lv_scr_act(), 1);
    ui::click(lv_obj_get_child(image, 0));
}

void preview_c_rig_stop(void)
{
    preview_stop();
    ui::stop();
}
