// Label: text in the UI font, in the text colour it inherits from its parents, under
// the colour filter it inherits too (a pressed button's darkening).
#include "draw.h"
#include "style_internal.h"

#include <cstdarg>
#include <cstdio>

namespace {

const char *label_text(const lv_obj_t *obj)
{
    return obj->label.static_text ? obj->label.static_text : obj->label.text.c_str();
}

void label_constructor(lv_obj_t *obj)
{
    lv_obj_clear_flag(obj, LV_OBJ_FLAG_CLICKABLE);
    obj->label.text = "Text";
}

void label_draw(lv_obj_t *obj, const DrawCtx &ctx)
{
    obj_draw_main(obj, ctx);
    lv_area_t content;
    obj_content_area(obj, &content);
    DrawCtx inner = ctx;
    if (!area_intersect(&inner.clip, &ctx.clip, &content))
        return;
    draw_text(inner, content.x1, content.y1, label_text(obj),
              style_get_color_filtered(obj, LV_PART_MAIN, PROP_TEXT_COLOR),
              static_cast<lv_opa_t>(style_get_num(obj, LV_PART_MAIN, PROP_TEXT_OPA)));
}

bool label_self_size(const lv_obj_t *obj, lv_point_t *size)
{
    text_size(label_text(obj), size);
    return true;
}

} // namespace

const lv_obj_class_t lv_label_class = {
    &lv_obj_class,     "label", LV_SIZE_CONTENT, LV_SIZE_CONTENT, GroupDef::no,
    label_constructor, nullptr, label_draw,      label_self_size, nullptr,
};

lv_obj_t *lv_label_create(lv_obj_t *parent)
{
    return obj_create(&lv_label_class, parent);
}

void lv_label_set_text(lv_obj_t *obj, const char *text)
{
    obj_change(obj, [&] {
        // Null keeps the text (it may have been changed through the pointer).
        if (text != nullptr)
            obj->label.text = std::string(text); // copy first: `text` may point into the old text
        obj->label.static_text = nullptr;
    });
}

void lv_label_set_text_fmt(lv_obj_t *obj, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    va_list again;
    va_copy(again, args);
    int len = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string text(len > 0 ? static_cast<size_t>(len) : 0, '\0');
    if (len > 0)
        std::vsnprintf(&text[0], text.size() + 1, fmt, again);
    va_end(again);
    obj_change(obj, [&] {
        obj->label.text = std::move(text);
        obj->label.static_text = nullptr;
    });
}

void lv_label_set_text_static(lv_obj_t *obj, const char *text)
{
    obj_change(obj, [&] {
        if (text != nullptr)
            obj->label.static_text = text;
    });
}

char *lv_label_get_text(const lv_obj_t *obj)
{
    return const_cast<char *>(label_text(obj));
}
