#ifndef LV_DISP_H
#define LV_DISP_H

#include "lv_obj.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The display's active screen (default display when disp is null). */
struct _lv_obj_t *lv_disp_get_scr_act(lv_disp_t *disp);
struct _lv_obj_t *lv_disp_get_scr_prev(lv_disp_t *disp);
void lv_disp_load_scr(struct _lv_obj_t *scr);
struct _lv_obj_t *lv_disp_get_layer_top(lv_disp_t *disp);
struct _lv_obj_t *lv_disp_get_layer_sys(lv_disp_t *disp);
/* Redraws whatever is invalid at once, without waiting for the refresh timer
 * (all displays when disp is null). */
void lv_refr_now(lv_disp_t *disp);

static inline struct _lv_obj_t *lv_scr_act(void)
{
    return lv_disp_get_scr_act(lv_disp_get_default());
}

static inline struct _lv_obj_t *lv_layer_top(void)
{
    return lv_disp_get_layer_top(lv_disp_get_default());
}

static inline struct _lv_obj_t *lv_layer_sys(void)
{
    return lv_disp_get_layer_sys(lv_disp_get_default());
}

static inline void lv_scr_load(struct _lv_obj_t *scr)
{
    lv_disp_load_scr(scr);
}

#ifdef __cplusplus
}
#endif

#endif
