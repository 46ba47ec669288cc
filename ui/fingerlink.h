#pragma once
// LVGL input port: the touch reader as LVGL's pointer device, and a stack of focus
// groups for keypad navigation. UI thread only.

#include "lvgl.h"

// One focus group on the stack; newest first.
struct indev_group_node {
    indev_group_node *next; // the group created before; null at the bottom
    lv_group_t *group;
};

// The registered pointer device; null until fingerlink_init has run.
extern lv_indev_t *indev_touchpad;
// The keypad device that the active group is bound to; null while none is registered.
extern lv_indev_t *indev_key;
// Top of the group stack; null when it is empty. Its group is the active one.
extern indev_group_node *group_list;

// Opens the touch device for a UI turned by `rotation` degrees and registers LVGL's
// pointer device reading it; LVGL attaches it to the default display. Once per
// process; the device is registered even when the touch device cannot be opened.
void fingerlink_init(int rotation);

// Creates a focus group, makes it the default group (and the keypad device's, when
// one is set) and pushes it on the stack. Null, with nothing changed, when memory
// runs out.
lv_group_t *fingerlink_group_create(void);

// Deletes `group`. When it is the active group, the one below it becomes active
// again (or none, when the stack empties); a group lower on the stack just leaves
// it; a group not on the stack is only deleted. A null group is ignored.
void fingerlink_group_destroy(lv_group_t *group);
