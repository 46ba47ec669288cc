/* Names LVGL 8.3 keeps for compatibility. */
#ifndef LV_API_MAP_H
#define LV_API_MAP_H

#include "lv_timer.h"

#ifdef __cplusplus
extern "C" {
#endif

static inline uint32_t lv_task_handler(void)
{
    return lv_timer_handler();
}

#ifdef __cplusplus
}
#endif

#endif
