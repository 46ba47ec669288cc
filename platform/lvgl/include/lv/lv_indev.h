#ifndef LV_INDEV_H
#define LV_INDEV_H

#include "lv_group.h"
#include "lv_hal.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The read timer's work: reads the device and sends the resulting events. */
void lv_indev_read_timer_cb(lv_timer_t *timer);
void lv_indev_enable(lv_indev_t *indev, bool en);
/* The device being processed (inside its events), else null. */
lv_indev_t *lv_indev_get_act(void);
lv_indev_type_t lv_indev_get_type(const lv_indev_t *indev);
/* Forgets the pressed object (all of them when obj is null): no further events
 * of the current press reach it. */
void lv_indev_reset(lv_indev_t *indev, struct _lv_obj_t *obj);
void lv_indev_set_group(lv_indev_t *indev, lv_group_t *group);
void lv_indev_get_point(const lv_indev_t *indev, lv_point_t *point);
uint32_t lv_indev_get_key(const lv_indev_t *indev);
void lv_indev_wait_release(lv_indev_t *indev);
struct _lv_obj_t *lv_indev_get_obj_act(void);
struct _lv_obj_t *lv_indev_search_obj(struct _lv_obj_t *obj, lv_point_t *point);

#ifdef __cplusplus
}
#endif

#endif
