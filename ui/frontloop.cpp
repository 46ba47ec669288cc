#include "frontloop.h"

#include "compositor.h"
#include "fingerlink.h"
#include "lvgl.h"
#include "preview.h"

#include <cstdio>
#include <unistd.h>

namespace {

// The UI rotation in degrees handed to both ports: the system runs them unrotated.
const int g_ui_rotation = 0;

// LVGL's clock advances by exactly this much a pass, never by measured time.
constexpr uint32_t kTickMs = 5;
constexpr useconds_t kPassSleepUs = 5000;

int lvgl_init()
{
    lv_init();
    int status = compositor_init(g_ui_rotation);
    if (status != 0) {
        puts("compositor_init error");
        return status;
    }
    fingerlink_init(g_ui_rotation);
    return 0;
}

// LVGL, the input device and the open touch device stay until the process ends;
// no LVGL step may run after this.
void lvgl_deinit()
{
    compositor_deinit();
}

} // namespace

int ui_start(int sensor_id, volatile sig_atomic_t *run_flag)
{
    int status = lvgl_init();
    if (status != 0)
        return status;
    preview_set_sensor_id(sensor_id);
    preview_start(nullptr);
    while (*run_flag != 0) {
        lv_tick_inc(kTickMs);
        lv_task_handler();
        usleep(kPassSleepUs);
    }
    preview_stop();
    lvgl_deinit();
    return 0;
}
