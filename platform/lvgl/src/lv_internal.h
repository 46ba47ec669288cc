// Inner records of the library: objects, classes and the shared helpers the
// modules of this folder call each other through. Not part of the public API.
#ifndef LV_INTERNAL_H
#define LV_INTERNAL_H

#include "lvgl.h"

#include <memory>
#include <string>
#include <vector>

struct _lv_event_dsc_t {
    lv_event_cb_t cb;
    void *user_data;
    uint32_t filter; // an event code, LV_EVENT_ALL, maybe or-ed with LV_EVENT_PREPROCESS
};

// One local or theme style property for a selector (part | state).
struct StyleEntry {
    uint32_t selector;
    uint8_t prop;
    int32_t value; // colours as their 32-bit word
};

enum class GroupDef : uint8_t { inherit, yes, no };

struct DrawCtx;

// What makes a widget: its base, defaults and the hooks the core calls.
struct _lv_obj_class_t {
    const lv_obj_class_t *base_class;
    const char *name;
    lv_coord_t width_def;
    lv_coord_t height_def;
    GroupDef group_def;
    void (*constructor)(lv_obj_t *obj);
    void (*destructor)(lv_obj_t *obj);
    // Draws the object's own look (children are drawn by the core afterwards).
    void (*draw)(lv_obj_t *obj, const DrawCtx &ctx);
    // Size of the content when the object is LV_SIZE_CONTENT; false: use children.
    bool (*self_size)(const lv_obj_t *obj, lv_point_t *size);
    // Whether the object alone fully covers `area` (lets drawing start there).
    bool (*covers)(const lv_obj_t *obj, const lv_area_t *area);
};

// Data of the widgets that carry some.
struct LabelData {
    std::string text;
    const char *static_text = nullptr;
};

struct ImgData {
    const void *src = nullptr;
};

struct _lv_obj_t {
    const lv_obj_class_t *class_p = nullptr;
    lv_obj_t *parent = nullptr;
    lv_disp_t *disp = nullptr; // screens only
    std::vector<lv_obj_t *> children;
    lv_area_t coords = {0, 0, -1, -1};
    uint32_t flags = 0;
    lv_state_t state = LV_STATE_DEFAULT;
    bool being_deleted = false;

    // Requested geometry; coords follow from it.
    lv_coord_t x = 0;
    lv_coord_t y = 0;
    lv_coord_t w = 0;
    lv_coord_t h = 0;
    lv_align_t align = LV_ALIGN_DEFAULT;

    std::vector<StyleEntry> local_styles;
    const std::vector<StyleEntry> *theme_styles = nullptr;
    std::vector<std::unique_ptr<lv_event_dsc_t>> events;
    lv_group_t *group = nullptr;
    void *user_data = nullptr;

    LabelData label;
    ImgData img;
};

// obj_tree.cpp
lv_obj_t *obj_create(const lv_obj_class_t *cls, lv_obj_t *parent);
bool obj_is_kind_of(const lv_obj_t *obj, const lv_obj_class_t *cls);
void obj_set_state(lv_obj_t *obj, lv_state_t state);
void obj_delete_all_screens(lv_disp_t *disp);

// obj_pos.cpp
void obj_refresh_geometry(lv_obj_t *obj);

// Changes what an object looks like or where it is through `mutate`: the old
// and the new place are both redrawn, and the geometry follows the change.
template <typename F> void obj_change(lv_obj_t *obj, F mutate)
{
    lv_obj_invalidate(obj);
    mutate();
    obj_refresh_geometry(obj);
    lv_obj_invalidate(obj);
}
void obj_content_area(const lv_obj_t *obj, lv_area_t *area);
bool obj_hit_test(const lv_obj_t *obj, const lv_point_t *point);

// refr.cpp
void refr_invalidate_area(lv_disp_t *disp, const lv_area_t *area);
void refr_timer_cb(lv_timer_t *timer);
lv_coord_t obj_ext_draw_size(const lv_obj_t *obj);

// event.cpp
void event_mark_deleted(lv_obj_t *obj);
void obj_event_base(lv_event_t *e);

// indev.cpp
void indev_forget_obj(lv_obj_t *obj);
void indev_delete_all();

// group.cpp
void group_delete_all();

// disp.cpp
lv_disp_t *disp_get_creating();
void disp_add_screen(lv_disp_t *disp, lv_obj_t *scr);
void disp_remove_screen(lv_disp_t *disp, lv_obj_t *scr);
void disp_delete_all();

// timer.cpp
void timer_delete_all();

// theme.cpp
void theme_init(lv_disp_t *disp);
void theme_apply(lv_obj_t *obj);
void theme_deinit(lv_disp_t *disp);

// font.cpp
bool font_load();
void font_unload();

#endif
