// Shared state and steps of input processing (indev*.cpp only).
#ifndef LV_INDEV_INTERNAL_H
#define LV_INDEV_INTERNAL_H

#include "lv_internal.h"

// The device being processed and the object it acts on. UI thread only.
extern lv_indev_t *indev_act;
extern lv_obj_t *indev_obj_act;

// True when something (a deleted object, lv_indev_reset) asked to forget the
// current press: the processing stops and nothing is touched any more.
bool indev_reset_check(lv_indev_t *indev);
// Sends an input event; false when processing must stop.
bool indev_send(lv_indev_t *indev, lv_obj_t *obj, lv_event_code_t code);
// LONG_PRESSED once the press is old enough, then LONG_PRESSED_REPEAT.
void indev_long_press(lv_indev_t *indev, lv_obj_t *obj);

void indev_pointer_proc(lv_indev_t *indev, lv_indev_data_t *data);
void indev_keypad_proc(lv_indev_t *indev, lv_indev_data_t *data);

#endif
