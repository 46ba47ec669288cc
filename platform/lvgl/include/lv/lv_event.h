/*
 * Provides event codes, the record each callback receives, and the calls that attach callbacks to
 * objects and send events to them. A callback is registered with a filter code and user data.
 * lv_event_send builds an lv_event_t and passes it to each matching callback, which reads it
 * through the lv_event_get_* accessors and may end processing or bubbling through the stop
 * functions.
 */
#ifndef LV_EVENT_H
#define LV_EVENT_H

#include "lv_obj.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    LV_EVENT_ALL = 0,

    /* Input device events */
    LV_EVENT_PRESSED,
    LV_EVENT_PRESSING,
    LV_EVENT_PRESS_LOST,
    LV_EVENT_SHORT_CLICKED,
    LV_EVENT_LONG_PRESSED,
    LV_EVENT_LONG_PRESSED_REPEAT,
    LV_EVENT_CLICKED,
    LV_EVENT_RELEASED,
    LV_EVENT_SCROLL_BEGIN,
    LV_EVENT_SCROLL_END,
    LV_EVENT_SCROLL,
    LV_EVENT_GESTURE,
    LV_EVENT_KEY,
    LV_EVENT_FOCUSED,
    LV_EVENT_DEFOCUSED,
    LV_EVENT_LEAVE,
    LV_EVENT_HIT_TEST,

    /* Drawing events */
    LV_EVENT_COVER_CHECK,
    LV_EVENT_REFR_EXT_DRAW_SIZE,
    LV_EVENT_DRAW_MAIN_BEGIN,
    LV_EVENT_DRAW_MAIN,
    LV_EVENT_DRAW_MAIN_END,
    LV_EVENT_DRAW_POST_BEGIN,
    LV_EVENT_DRAW_POST,
    LV_EVENT_DRAW_POST_END,
    LV_EVENT_DRAW_PART_BEGIN,
    LV_EVENT_DRAW_PART_END,

    /* Special events */
    LV_EVENT_VALUE_CHANGED,
    LV_EVENT_INSERT,
    LV_EVENT_REFRESH,
    LV_EVENT_READY,
    LV_EVENT_CANCEL,

    /* Other events */
    LV_EVENT_DELETE,
    LV_EVENT_CHILD_CHANGED,
    LV_EVENT_CHILD_CREATED,
    LV_EVENT_CHILD_DELETED,
    LV_EVENT_SCREEN_UNLOAD_START,
    LV_EVENT_SCREEN_LOAD_START,
    LV_EVENT_SCREEN_LOADED,
    LV_EVENT_SCREEN_UNLOADED,
    LV_EVENT_SIZE_CHANGED,
    LV_EVENT_STYLE_CHANGED,
    LV_EVENT_LAYOUT_CHANGED,
    LV_EVENT_GET_SELF_SIZE,

    /* The 45 codes below this all stay under 0x80, so a filter or-ed with LV_EVENT_PREPROCESS
       still holds the code in its low seven bits. */
    _LV_EVENT_LAST,

    LV_EVENT_PREPROCESS = 0x80, /* or-ed to a filter: run before the class's own handling */
} lv_event_code_t;

typedef struct _lv_event_t {
    struct _lv_obj_t *target;
    /* target is the object the event was sent to; current_target is the object whose callbacks run
       now, which differs once the event bubbles to a parent. */
    struct _lv_obj_t *current_target;
    lv_event_code_t code;
    void *user_data;
    void *param;
    struct _lv_event_t *prev;
    /* stop_processing and stop_bubbling are set through lv_event_stop_processing and
       lv_event_stop_bubbling. */
    uint8_t deleted : 1;
    uint8_t stop_processing : 1;
    uint8_t stop_bubbling : 1;
} lv_event_t;

typedef void (*lv_event_cb_t)(lv_event_t *e);

/* Opaque handle for one registration; lv_obj_remove_event_dsc removes exactly that one when the
   same callback was added more than once. */
struct _lv_event_dsc_t;
typedef struct _lv_event_dsc_t lv_event_dsc_t;

/* Sends an event to the object: first the class's own handling, then the
 * callbacks in the order they were added. LV_RES_INV when the object was
 * deleted meanwhile. */
lv_res_t lv_event_send(struct _lv_obj_t *obj, lv_event_code_t event_code, void *param);

struct _lv_obj_t *lv_event_get_target(lv_event_t *e);
struct _lv_obj_t *lv_event_get_current_target(lv_event_t *e);
lv_event_code_t lv_event_get_code(lv_event_t *e);
void *lv_event_get_param(lv_event_t *e);
void *lv_event_get_user_data(lv_event_t *e);
void lv_event_stop_bubbling(lv_event_t *e);
void lv_event_stop_processing(lv_event_t *e);
struct _lv_indev_t *lv_event_get_indev(lv_event_t *e);
/* The key of an LV_EVENT_KEY, such as one sent by lv_group_send_data. */
uint32_t lv_event_get_key(lv_event_t *e);

/* `filter` is one event code, or LV_EVENT_ALL for every event. */
struct _lv_event_dsc_t *lv_obj_add_event_cb(struct _lv_obj_t *obj, lv_event_cb_t event_cb,
                                            lv_event_code_t filter, void *user_data);
bool lv_obj_remove_event_cb(struct _lv_obj_t *obj, lv_event_cb_t event_cb);
bool lv_obj_remove_event_cb_with_user_data(struct _lv_obj_t *obj, lv_event_cb_t event_cb,
                                           const void *user_data);
bool lv_obj_remove_event_dsc(struct _lv_obj_t *obj, struct _lv_event_dsc_t *event_dsc);
void *lv_obj_get_event_user_data(struct _lv_obj_t *obj, lv_event_cb_t event_cb);

#ifdef __cplusplus
}
#endif

#endif
