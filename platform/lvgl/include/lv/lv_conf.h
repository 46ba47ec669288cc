/* The configuration the panel builds LVGL with (lv_conf.h terms). */
#ifndef LV_CONF_H
#define LV_CONF_H

#define LV_COLOR_DEPTH 32
#define LV_COLOR_SCREEN_TRANSP 1
#define LV_USE_LARGE_COORD 1
#define LV_MEM_CUSTOM 1
#define LV_TICK_CUSTOM 0
#define LV_DISP_DEF_REFR_PERIOD 30
#define LV_INDEV_DEF_READ_PERIOD 30
/* Milliseconds before a press counts as long; the line below sets the repeat period after that. */
#define LV_INDEV_DEF_LONG_PRESS_TIME 400
#define LV_INDEV_DEF_LONG_PRESS_REP_TIME 100
#define LV_DPI_DEF 130
/* Sets the length of lv_disp_t's inv_areas and inv_area_joined arrays, so a display holds up to 32
   invalid areas. */
#define LV_INV_BUF_SIZE 32
#define LV_USE_PNG 1
#define LV_FONT_MONTSERRAT_16 1
#define LV_USE_THEME_DEFAULT 1
#define LV_THEME_DEFAULT_DARK 0

#endif
