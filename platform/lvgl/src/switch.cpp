// Switch: a rounded track; when checked a primary-coloured indicator fills it;
// a round knob sits at the left end, or at the right end when checked.
#include "draw.h"
#include "style_internal.h"

static void switch_constructor(lv_obj_t *obj)
{
    lv_obj_clear_flag(obj, LV_OBJ_FLAG_SCROLLABLE);
    lv_obj_add_flag(obj, LV_OBJ_FLAG_CHECKABLE | LV_OBJ_FLAG_SCROLL_ON_FOCUS);
}

// The knob is one column wider than the switch is high, as in LVGL 8; at the
// right end (checked) it reaches one column past the track before its padding.
static lv_area_t switch_knob_area(const lv_obj_t *obj)
{
    const lv_area_t &c = obj->coords;
    lv_coord_t knob = lv_area_get_height(&c);
    lv_coord_t travel = lv_area_get_width(&c) - knob;
    lv_coord_t x1 = c.x1 + (lv_obj_has_state(obj, LV_STATE_CHECKED) ? travel : 0);
    lv_area_t a = {x1, c.y1, x1 + knob, c.y2};
    // Paddings of the knob grow it (negative ones shrink it).
    a.x1 -= style_get_num(obj, LV_PART_KNOB, PROP_PAD_LEFT);
    a.x2 += style_get_num(obj, LV_PART_KNOB, PROP_PAD_RIGHT);
    a.y1 -= style_get_num(obj, LV_PART_KNOB, PROP_PAD_TOP);
    a.y2 += style_get_num(obj, LV_PART_KNOB, PROP_PAD_BOTTOM);
    return a;
}

static void switch_draw(lv_obj_t *obj, const DrawCtx &ctx)
{
    obj_draw_main(obj, ctx);
    draw_part_rect(ctx, obj, LV_PART_INDICATOR, obj->coords);
    draw_part_rect(ctx, obj, LV_PART_KNOB, switch_knob_area(obj));
}

const lv_obj_class_t lv_switch_class = {
    &lv_obj_class,
    "switch",
    (4 * LV_DPI_DEF) / 10,
    (4 * LV_DPI_DEF) / 17,
    GroupDef::yes,
    switch_constructor,
    nullptr,
    switch_draw,
    nullptr,
    nullptr,
};

lv_obj_t *lv_switch_create(lv_obj_t *parent)
{
    return obj_create(&lv_switch_class, parent);
}
