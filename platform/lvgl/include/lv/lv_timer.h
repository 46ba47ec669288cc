#ifndef LV_TIMER_H
#define LV_TIMER_H

#include "lv_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LV_NO_TIMER_READY 0xFFFFFFFF

struct _lv_timer_t;
typedef void (*lv_timer_cb_t)(struct _lv_timer_t *);

typedef struct _lv_timer_t {
    uint32_t period;   /* ms between two runs */
    uint32_t last_run; /* tick of the last run */
    lv_timer_cb_t timer_cb;
    void *user_data;
    int32_t repeat_count; /* -1: forever; 0: deleted after this run; n: n more runs */
    uint32_t paused : 1;
} lv_timer_t;

/* Tick: the application advances LVGL's clock (LV_TICK_CUSTOM 0). May be called
 * from any thread, e.g. a timer interrupt or a separate ticking thread. */
void lv_tick_inc(uint32_t tick_period);
uint32_t lv_tick_get(void);
uint32_t lv_tick_elaps(uint32_t prev_tick);

/* Runs every due timer (display refresh, input reads, the application's own)
 * and returns the ms until the next one is due, or LV_NO_TIMER_READY. */
uint32_t lv_timer_handler(void);

lv_timer_t *lv_timer_create_basic(void);
lv_timer_t *lv_timer_create(lv_timer_cb_t timer_xcb, uint32_t period, void *user_data);
void lv_timer_del(lv_timer_t *timer);
void lv_timer_pause(lv_timer_t *timer);
void lv_timer_resume(lv_timer_t *timer);
void lv_timer_set_cb(lv_timer_t *timer, lv_timer_cb_t timer_cb);
void lv_timer_set_period(lv_timer_t *timer, uint32_t period);
void lv_timer_ready(lv_timer_t *timer);
void lv_timer_set_repeat_count(lv_timer_t *timer, int32_t repeat_count);
void lv_timer_reset(lv_timer_t *timer);
void lv_timer_enable(bool en);
lv_timer_t *lv_timer_get_next(lv_timer_t *timer);

#ifdef __cplusplus
}
#endif

#endif
