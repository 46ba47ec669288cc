#pragma once
// The full-screen background that both screens build their widgets on: an image of
// the default display's size, shown by an image object that parents every widget.

#include "lvgl.h"

// A new image of the default display's size whose every pixel is the colour word
// `fill` (alpha byte included); null when memory runs out. Release it with
// screen_bg_free once no object shows it any more.
lv_img_dsc_t *screen_bg_create(lv_color_t fill);

// Frees an image from screen_bg_create and clears the caller's pointer; a null
// image is fine.
void screen_bg_free(lv_img_dsc_t **bg);

// An image object on the active screen that shows `bg`. Without a background it still
// spans the display, so that the widgets it parents are not clipped away.
lv_obj_t *screen_bg_show(const lv_img_dsc_t *bg);

// What a screen's stop does with its objects and its return callback:

// Deletes *obj, with every object on it, when there is one, and clears it.
void screen_obj_del(lv_obj_t **obj);

// Calls the return callback *cb when one is set, then clears it.
void screen_return(void (**cb)(void));
