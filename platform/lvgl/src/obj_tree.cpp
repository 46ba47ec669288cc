// The object tree: creation, deletion, children, flags and states.
#include "lv_internal.h"

#include <algorithm>
#include <unordered_set>

namespace {

// Every object alive, so lv_obj_is_valid can answer for any pointer.
std::unordered_set<const lv_obj_t *> live_objects;

// Runs the base class's constructor chain first by recursing before its own constructor, so each
// class's constructor sees an object already set up by every ancestor.
void obj_construct(lv_obj_t *obj, const lv_obj_class_t *cls)
{
    if (cls->base_class)
        obj_construct(obj, cls->base_class);
    if (cls->constructor)
        cls->constructor(obj);
}

// A class marked inherit defers to its base; the first class up the chain with another setting
// decides, and a chain made only of inherit classes gives false.
bool obj_joins_default_group(const lv_obj_t *obj)
{
    const lv_obj_class_t *cls = obj->class_p;
    while (cls && cls->group_def == GroupDef::inherit)
        cls = cls->base_class;
    return cls && cls->group_def == GroupDef::yes;
}

// Zero counts as unset, so a class cannot declare zero over a nonzero base default; the walk goes
// on to the base, and a chain with no nonzero value gives 0.
lv_coord_t class_default(const lv_obj_class_t *cls, lv_coord_t lv_obj_class_t::*member)
{
    while (cls && cls->*member == 0)
        cls = cls->base_class;
    return cls ? cls->*member : 0;
}

// A child leaves its parent's list; a parentless object with a display is treated as a screen and
// leaves the display's screen list.
void obj_unlink(lv_obj_t *obj)
{
    if (obj->parent) {
        auto &siblings = obj->parent->children;
        siblings.erase(std::find(siblings.begin(), siblings.end(), obj));
    } else if (obj->disp) {
        disp_remove_screen(obj->disp, obj);
    }
}

// Destructors run from the object's own class down to the root, the reverse of construction. The
// pointer leaves the live set just before it is freed, so lv_obj_is_valid reports false for it
// afterwards.
void obj_free(lv_obj_t *obj)
{
    for (const lv_obj_class_t *cls = obj->class_p; cls; cls = cls->base_class) {
        if (cls->destructor)
            cls->destructor(obj);
    }
    if (obj->group)
        lv_group_remove_obj(obj);
    indev_forget_obj(obj);
    event_mark_deleted(obj);
    obj_unlink(obj);
    live_objects.erase(obj);
    delete obj;
}

// The object first learns it is going (LV_EVENT_DELETE), then its children go,
// youngest last, then the object itself.
void obj_del_core(lv_obj_t *obj)
{
    // Re-entry from a delete callback stops here, so each object is freed once.
    if (obj->being_deleted)
        return;
    obj->being_deleted = true;
    lv_event_send(obj, LV_EVENT_DELETE, nullptr);
    // Each child leaves the list as it goes; a child already going is being
    // deleted further up the stack (its own delete callback deleted this
    // object) and is cut loose so that it never reaches back into freed memory.
    auto not_going = [](const lv_obj_t *child) { return !child->being_deleted; };
    for (;;) {
        // The search restarts from the front on every pass because each deleted child erases
        // itself from this list, which invalidates iterators.
        auto it = std::find_if(obj->children.begin(), obj->children.end(), not_going);
        if (it == obj->children.end())
            break;
        obj_del_core(*it);
    }
    // Only children already being deleted further up the stack remain here; clearing their parent
    // keeps their own unlink away from this object's list once it is freed.
    for (lv_obj_t *child : obj->children)
        child->parent = nullptr;
    obj->children.clear();
    obj_free(obj);
}

} // namespace

lv_obj_t *obj_create(const lv_obj_class_t *cls, lv_obj_t *parent)
{
    lv_disp_t *disp = nullptr;
    // A parentless object is a screen and takes the display that disp_get_creating returns.
    if (parent == nullptr) {
        disp = disp_get_creating();
        if (disp == nullptr)
            return nullptr; // a screen needs a display
    }
    auto *obj = new lv_obj_t;
    // Registered before constructors and events run, so the object already counts as valid inside
    // them.
    live_objects.insert(obj);
    obj->class_p = cls;
    obj->parent = parent;
    obj->w = class_default(cls, &lv_obj_class_t::width_def);
    obj->h = class_default(cls, &lv_obj_class_t::height_def);
    if (parent) {
        parent->children.push_back(obj);
    } else {
        obj->disp = disp;
        // A screen's size comes from the display resolution and overrides the class defaults set
        // just above.
        obj->w = disp->driver->hor_res;
        obj->h = disp->driver->ver_res;
        disp_add_screen(disp, obj);
    }
    obj_construct(obj, cls);
    theme_apply(obj);
    // Group membership is settled after the constructors and the theme, once the class chain is
    // known.
    if (obj_joins_default_group(obj) && lv_group_get_default())
        lv_group_add_obj(lv_group_get_default(), obj);
    obj_refresh_geometry(obj);
    lv_obj_invalidate(obj);
    // The parent hears of the new child only once the child is built, placed and invalidated.
    if (parent) {
        lv_event_send(parent, LV_EVENT_CHILD_CHANGED, obj);
        lv_event_send(parent, LV_EVENT_CHILD_CREATED, obj);
    }
    return obj;
}

bool obj_is_kind_of(const lv_obj_t *obj, const lv_obj_class_t *cls)
{
    // Walks from the object's own class through each base, so every ancestor class counts as a
    // match.
    for (const lv_obj_class_t *c = obj->class_p; c; c = c->base_class) {
        if (c == cls)
            return true;
    }
    return false;
}

void obj_set_state(lv_obj_t *obj, lv_state_t state)
{
    // An unchanged state returns early and triggers no redraw.
    if (obj->state == state)
        return;
    // The look may change size (an outline appears), so both looks are redrawn.
    obj_change(obj, [&] { obj->state = state; });
}

void obj_delete_all_screens(lv_disp_t *disp)
{
    // Deletes the newest screen each pass and relies on the delete removing it from the display,
    // which lowers screen_cnt.
    while (disp->screen_cnt > 0)
        lv_obj_del(disp->screens[disp->screen_cnt - 1]);
}

lv_obj_t *lv_obj_create(lv_obj_t *parent)
{
    return obj_create(&lv_obj_class, parent);
}

void lv_obj_del(lv_obj_t *obj)
{
    if (obj == nullptr || obj->being_deleted)
        return;
    // Invalidated first, while the object is still on screen and its coordinates still exist.
    lv_obj_invalidate(obj);
    // Parent and display are saved because the object is freed inside obj_del_core.
    lv_obj_t *parent = obj->parent;
    lv_disp_t *disp = obj->disp;
    obj_del_core(obj);
    // A delete callback may have taken the parent with it.
    if (parent && lv_obj_is_valid(parent) && !parent->being_deleted) {
        lv_event_send(parent, LV_EVENT_CHILD_CHANGED, nullptr);
        lv_event_send(parent, LV_EVENT_CHILD_DELETED, nullptr);
    }
    // Only the pointer is compared, so the freed object is never read.
    if (disp && disp->act_scr == obj)
        disp->act_scr = nullptr;
}

void lv_obj_clean(lv_obj_t *obj)
{
    // Deletes from the back; each delete removes the child from the list, which ends the loop.
    while (!obj->children.empty())
        lv_obj_del(obj->children.back());
}

static void obj_del_async_cb(lv_timer_t *timer)
{
    auto *obj = static_cast<lv_obj_t *>(timer->user_data);
    // The object may have been deleted between scheduling and this timer run.
    if (lv_obj_is_valid(obj))
        lv_obj_del(obj);
}

void lv_obj_del_async(lv_obj_t *obj)
{
    // A timer with period 0 and one repeat runs the delete once, on the next timer pass, outside
    // the caller's current stack.
    lv_timer_t *t = lv_timer_create(obj_del_async_cb, 0, obj);
    lv_timer_set_repeat_count(t, 1);
}

bool lv_obj_is_valid(const lv_obj_t *obj)
{
    return live_objects.count(obj) != 0;
}

// Climbs to the root; for a top or system layer that root is the layer itself.
lv_obj_t *lv_obj_get_screen(const lv_obj_t *obj)
{
    while (obj->parent)
        obj = obj->parent;
    return const_cast<lv_obj_t *>(obj);
}

lv_disp_t *lv_obj_get_disp(const lv_obj_t *obj)
{
    return lv_obj_get_screen(obj)->disp;
}

lv_obj_t *lv_obj_get_parent(const lv_obj_t *obj)
{
    return obj ? obj->parent : nullptr;
}

lv_obj_t *lv_obj_get_child(const lv_obj_t *obj, int32_t id)
{
    if (obj == nullptr)
        return nullptr;
    int64_t count = static_cast<int64_t>(obj->children.size());
    // Negative ids count from the end: with 3 children, -1 gives index 2, -3 gives 0 and -4 gives
    // -1, which returns null. The 64-bit sum keeps count plus id from wrapping.
    int64_t index = id < 0 ? count + id : id;
    if (index < 0 || index >= count)
        return nullptr;
    return obj->children[static_cast<size_t>(index)];
}

uint32_t lv_obj_get_child_cnt(const lv_obj_t *obj)
{
    return obj ? static_cast<uint32_t>(obj->children.size()) : 0;
}

uint32_t lv_obj_get_index(const lv_obj_t *obj)
{
    if (obj->parent == nullptr)
        return 0;
    const auto &siblings = obj->parent->children;
    return static_cast<uint32_t>(std::find(siblings.begin(), siblings.end(), obj) -
                                 siblings.begin());
}

static void obj_move_to_index(lv_obj_t *obj, bool to_front)
{
    if (obj->parent == nullptr)
        return;
    auto &siblings = obj->parent->children;
    siblings.erase(std::find(siblings.begin(), siblings.end(), obj));
    // Children later in the list are drawn over earlier ones, so the end is the foreground and the
    // front is the background.
    siblings.insert(to_front ? siblings.end() : siblings.begin(), obj);
    lv_obj_invalidate(obj);
}

void lv_obj_move_foreground(lv_obj_t *obj)
{
    obj_move_to_index(obj, true);
}

void lv_obj_move_background(lv_obj_t *obj)
{
    obj_move_to_index(obj, false);
}

const lv_obj_class_t *lv_obj_get_class(const lv_obj_t *obj)
{
    return obj->class_p;
}

bool lv_obj_check_type(const lv_obj_t *obj, const lv_obj_class_t *class_p)
{
    // Exact class only, unlike lv_obj_has_class, which also accepts any base class.
    return obj && obj->class_p == class_p;
}

bool lv_obj_has_class(const lv_obj_t *obj, const lv_obj_class_t *class_p)
{
    return obj && obj_is_kind_of(obj, class_p);
}

void lv_obj_add_flag(lv_obj_t *obj, lv_obj_flag_t f)
{
    // lv_obj_invalidate ignores hidden objects, so the area is marked before the flag is set.
    if (f & LV_OBJ_FLAG_HIDDEN)
        lv_obj_invalidate(obj); // while it is still visible
    obj->flags |= f;
}

void lv_obj_clear_flag(lv_obj_t *obj, lv_obj_flag_t f)
{
    obj->flags &= ~f;
    // Likewise, the area can be marked only once the flag is gone.
    if (f & LV_OBJ_FLAG_HIDDEN)
        lv_obj_invalidate(obj);
}

bool lv_obj_has_flag(const lv_obj_t *obj, lv_obj_flag_t f)
{
    // Every bit of f must be set: with f holding two flags and only one set, this gives false
    // while lv_obj_has_flag_any gives true.
    return (obj->flags & f) == f;
}

bool lv_obj_has_flag_any(const lv_obj_t *obj, lv_obj_flag_t f)
{
    return (obj->flags & f) != 0;
}

void lv_obj_add_state(lv_obj_t *obj, lv_state_t state)
{
    obj_set_state(obj, static_cast<lv_state_t>(obj->state | state));
}

void lv_obj_clear_state(lv_obj_t *obj, lv_state_t state)
{
    obj_set_state(obj, static_cast<lv_state_t>(obj->state & ~state));
}

lv_state_t lv_obj_get_state(const lv_obj_t *obj)
{
    return obj->state;
}

bool lv_obj_has_state(const lv_obj_t *obj, lv_state_t state)
{
    // Any one bit is enough, unlike lv_obj_has_flag.
    return (obj->state & state) != 0;
}

void *lv_obj_get_group(const lv_obj_t *obj)
{
    return obj->group;
}

void lv_obj_set_user_data(lv_obj_t *obj, void *user_data)
{
    obj->user_data = user_data;
}

void *lv_obj_get_user_data(lv_obj_t *obj)
{
    return obj->user_data;
}
