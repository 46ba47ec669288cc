/*
 * The panel's LVGL 8.3: the part of LVGL's public interface that the UI uses,
 * with LVGL's names, signatures, enum values and struct members, so the same
 * UI sources build against this library and against LVGL 8.3 itself.
 */
#ifndef LVGL_H
#define LVGL_H

#define LVGL_VERSION_MAJOR 8
#define LVGL_VERSION_MINOR 3
#define LVGL_VERSION_PATCH 0

#include "lv/lv_conf.h"
#include "lv/lv_types.h"
#include "lv/lv_color.h"
#include "lv/lv_area.h"
#include "lv/lv_timer.h"
#include "lv/lv_hal.h"
#include "lv/lv_obj.h"
#include "lv/lv_event.h"
#include "lv/lv_style.h"
#include "lv/lv_group.h"
#include "lv/lv_indev.h"
#include "lv/lv_disp.h"
#include "lv/lv_widgets.h"
#include "lv/lv_api_map.h"

#endif /* LVGL_H */
