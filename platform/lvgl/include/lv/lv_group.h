/* Focus groups: the objects a keypad moves between. */
#ifndef LV_GROUP_H
#define LV_GROUP_H

#include "lv_obj.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    LV_KEY_UP = 17,
    LV_KEY_DOWN = 18,
    LV_KEY_RIGHT = 19,
    LV_KEY_LEFT = 20,
    LV_KEY_ESC = 27,
    LV_KEY_DEL = 127,
    LV_KEY_BACKSPACE = 8,
    LV_KEY_ENTER = 10,
    LV_KEY_NEXT = 9,
    LV_KEY_PREV = 11,
    LV_KEY_HOME = 2,
    LV_KEY_END = 3,
};
typedef uint8_t lv_key_t;

typedef struct _lv_group_t lv_group_t;

lv_group_t *lv_group_create(void);
/* Removes every object from the group, unbinds it from input devices, stops it
 * being the default group, and frees it. */
void lv_group_del(lv_group_t *group);
/* Buttons and switches created from now on join this group (null: none). */
void lv_group_set_default(lv_group_t *group);
lv_group_t *lv_group_get_default(void);
void lv_group_add_obj(lv_group_t *group, struct _lv_obj_t *obj);
void lv_group_remove_obj(struct _lv_obj_t *obj);
void lv_group_remove_all_objs(lv_group_t *group);
void lv_group_focus_obj(struct _lv_obj_t *obj);
void lv_group_focus_next(lv_group_t *group);
void lv_group_focus_prev(lv_group_t *group);
void lv_group_focus_freeze(lv_group_t *group, bool en);
/* Sends LV_EVENT_KEY with the key to the focused object. */
lv_res_t lv_group_send_data(lv_group_t *group, uint32_t c);
void lv_group_set_editing(lv_group_t *group, bool edit);
void lv_group_set_wrap(lv_group_t *group, bool en);
struct _lv_obj_t *lv_group_get_focused(const lv_group_t *group);
bool lv_group_get_editing(const lv_group_t *group);
bool lv_group_get_wrap(lv_group_t *group);
uint32_t lv_group_get_obj_count(lv_group_t *group);

#ifdef __cplusplus
}
#endif

#endif
