// The base object: clickable, focusable by a touch, a white card in the theme.
#include "draw.h"

static void obj_constructor(lv_obj_t *obj)
{
    obj->flags = LV_OBJ_FLAG_CLICKABLE | LV_OBJ_FLAG_SNAPPABLE | LV_OBJ_FLAG_CLICK_FOCUSABLE |
                 LV_OBJ_FLAG_SCROLLABLE | LV_OBJ_FLAG_SCROLL_ELASTIC | LV_OBJ_FLAG_SCROLL_MOMENTUM |
                 LV_OBJ_FLAG_SCROLL_WITH_ARROW | LV_OBJ_FLAG_SCROLL_ON_FOCUS;
    if (obj->parent)
        obj->flags |=
            LV_OBJ_FLAG_PRESS_LOCK | LV_OBJ_FLAG_SCROLL_CHAIN | LV_OBJ_FLAG_GESTURE_BUBBLE;
}

const lv_obj_class_t lv_obj_class = {
    nullptr,         "obj",   LV_DPI_DEF,    LV_DPI_DEF, GroupDef::no,
    obj_constructor, nullptr, obj_draw_main, nullptr,    obj_covers_main,
};
