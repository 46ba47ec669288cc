// Drawing the object tree: each object's own look, then its children (clipped
// to it), oldest first, so younger objects lie on top.
#include "draw.h"
#include "style_internal.h"

#include <algorithm>

namespace {

void (*obj_draw_fn(const lv_obj_t *obj))(lv_obj_t *, const DrawCtx &)
{
    for (const lv_obj_class_t *c = obj->class_p; c; c = c->base_class) {
        if (c->draw)
            return c->draw;
    }
    return nullptr;
}

} // namespace

lv_coord_t obj_ext_draw_size(const lv_obj_t *obj)
{
    lv_coord_t ext = shadow_ext_size(obj, LV_PART_MAIN);
    lv_coord_t ow = style_get_num(obj, LV_PART_MAIN, PROP_OUTLINE_WIDTH);
    if (ow > 0 && style_get_num(obj, LV_PART_MAIN, PROP_OUTLINE_OPA) > LV_OPA_MIN)
        ext = std::max(ext, ow + style_get_num(obj, LV_PART_MAIN, PROP_OUTLINE_PAD));
    lv_coord_t grow = std::max(style_get_num(obj, LV_PART_MAIN, PROP_TRANSFORM_WIDTH),
                               style_get_num(obj, LV_PART_MAIN, PROP_TRANSFORM_HEIGHT));
    return std::max<lv_coord_t>(0, ext + std::max<lv_coord_t>(0, grow));
}

void draw_obj_tree(const DrawCtx &ctx, lv_obj_t *obj)
{
    if (lv_obj_has_flag(obj, LV_OBJ_FLAG_HIDDEN))
        return;
    lv_area_t ext = area_grow(obj->coords, obj_ext_draw_size(obj));
    lv_area_t visible;
    if (!area_intersect(&visible, &ctx.clip, &ext))
        return;
    if (auto draw = obj_draw_fn(obj))
        draw(obj, ctx);
    DrawCtx inner = ctx;
    if (!area_intersect(&inner.clip, &ctx.clip, &obj->coords))
        return;
    for (lv_obj_t *child : obj->children)
        draw_obj_tree(inner, child);
}

// The base object's look: shadow, background, border and outline of its main
// part, over its area grown by the part's transform (the pressed look).
void obj_draw_main(lv_obj_t *obj, const DrawCtx &ctx)
{
    lv_area_t area = obj->coords;
    lv_coord_t grow_x = style_get_num(obj, LV_PART_MAIN, PROP_TRANSFORM_WIDTH);
    lv_coord_t grow_y = style_get_num(obj, LV_PART_MAIN, PROP_TRANSFORM_HEIGHT);
    area.x1 -= grow_x;
    area.x2 += grow_x;
    area.y1 -= grow_y;
    area.y2 += grow_y;
    draw_part_rect(ctx, obj, LV_PART_MAIN, area);
}

bool obj_covers_main(const lv_obj_t *obj, const lv_area_t *area)
{
    if (style_get_num(obj, LV_PART_MAIN, PROP_BG_OPA) < LV_OPA_MAX)
        return false;
    return round_rect_contains({obj->coords, style_get_num(obj, LV_PART_MAIN, PROP_RADIUS)}, area);
}
