// Image: shows an image descriptor at its top-left corner and takes its size.
#include "draw.h"

namespace {

// Returns the source as a descriptor only when lv_img_src_get_type classes it as a variable. File
// paths and symbols give null, so drawing, sizing and covering all treat them as no image.
const lv_img_dsc_t *img_dsc(const lv_obj_t *obj)
{
    if (obj->img.src == nullptr || lv_img_src_get_type(obj->img.src) != LV_IMG_SRC_VARIABLE)
        return nullptr;
    return static_cast<const lv_img_dsc_t *>(obj->img.src);
}

void img_constructor(lv_obj_t *obj)
{
    lv_obj_clear_flag(obj, LV_OBJ_FLAG_CLICKABLE);
    lv_obj_add_flag(obj, LV_OBJ_FLAG_ADV_HITTEST);
}

void img_draw(lv_obj_t *obj, const DrawCtx &ctx)
{
    // The object's own background and border are drawn first, so the image lies over them.
    obj_draw_main(obj, ctx);
    const lv_img_dsc_t *dsc = img_dsc(obj);
    if (dsc == nullptr)
        return;
    lv_area_t content;
    obj_content_area(obj, &content);
    DrawCtx inner = ctx;
    // Clipping to the content area cuts an image larger than the content at the padding instead of
    // letting it spill over. Nothing is drawn when the content lies outside the current clip.
    if (area_intersect(&inner.clip, &ctx.clip, &content))
        draw_image(inner, content.x1, content.y1, dsc);
}

bool img_self_size(const lv_obj_t *obj, lv_point_t *size)
{
    const lv_img_dsc_t *dsc = img_dsc(obj);
    // Without a descriptor the content is 0×0, yet true is still returned, so the size never comes
    // from children; padding and border are still added by resolve_size.
    size->x = dsc ? static_cast<lv_coord_t>(dsc->header.w) : 0;
    size->y = dsc ? static_cast<lv_coord_t>(dsc->header.h) : 0;
    return true;
}

// An opaque image covers what lies under it (lets drawing start there).
bool img_covers(const lv_obj_t *obj, const lv_area_t *area)
{
    if (obj_covers_main(obj, area))
        return true;
    const lv_img_dsc_t *dsc = img_dsc(obj);
    if (dsc == nullptr || dsc->header.cf != LV_IMG_CF_TRUE_COLOR)
        return false;
    lv_area_t content;
    obj_content_area(obj, &content);
    // The image's own area, starting at the content corner. For example, content starting at
    // (10,20) with a 40×30 image gives (10,20)-(49,49).
    lv_area_t shown = {content.x1, content.y1,
                       content.x1 + static_cast<lv_coord_t>(dsc->header.w) - 1,
                       content.y1 + static_cast<lv_coord_t>(dsc->header.h) - 1};
    lv_area_t covered;
    // Only the part of the image inside the content counts, because drawing clips to the content.
    return area_intersect(&covered, &shown, &content) && area_is_in(area, &covered);
}

} // namespace

const lv_obj_class_t lv_img_class = {
    &lv_obj_class,   "img",   LV_SIZE_CONTENT, LV_SIZE_CONTENT, GroupDef::inherit,
    img_constructor, nullptr, img_draw,        img_self_size,   img_covers,
};

lv_obj_t *lv_img_create(lv_obj_t *parent)
{
    return obj_create(&lv_img_class, parent);
}

lv_img_src_t lv_img_src_get_type(const void *src)
{
    if (src == nullptr)
        return LV_IMG_SRC_UNKNOWN;
    // A descriptor starts with the colour format (below 0x20); a path with a
    // printable character; a symbol with a UTF-8 lead byte.
    auto first = static_cast<const uint8_t *>(src)[0];
    if (first >= 0x20 && first <= 0x7F)
        return LV_IMG_SRC_FILE;
    if (first >= 0x80)
        return LV_IMG_SRC_SYMBOL;
    // Every first byte below 0x20 counts as a descriptor, a zero byte included.
    return LV_IMG_SRC_VARIABLE;
}

void lv_img_set_src(lv_obj_t *obj, const void *src)
{
    // obj_change redraws the old and new area and refreshes geometry, so a content-sized image
    // takes the new source's size.
    obj_change(obj, [&] { obj->img.src = src; });
}

const void *lv_img_get_src(lv_obj_t *obj)
{
    return obj->img.src;
}
