// Button: a base object that fits its content, joins the default focus group
// and takes the theme's blue, rounded, darker-while-pressed look.
#include "draw.h"

static void btn_constructor(lv_obj_t *obj)
{
    lv_obj_clear_flag(obj, LV_OBJ_FLAG_SCROLLABLE);
    lv_obj_add_flag(obj, LV_OBJ_FLAG_SCROLL_ON_FOCUS);
}

const lv_obj_class_t lv_btn_class = {
    &lv_obj_class,   "btn",   LV_SIZE_CONTENT, LV_SIZE_CONTENT, GroupDef::yes,
    btn_constructor, nullptr, nullptr,         nullptr,         nullptr,
};

lv_obj_t *lv_btn_create(lv_obj_t *parent)
{
    return obj_create(&lv_btn_class, parent);
}
