// Focus groups: an ordered list of objects with one focused; keys go to it.
#include "lv_internal.h"

#include <algorithm>

// An object's group field points back here; `frozen` blocks both stepping and lv_group_focus_obj,
// and `wrap` lets stepping past either end continue at the other.
struct _lv_group_t {
    std::vector<lv_obj_t *> objs;
    lv_obj_t *focused = nullptr;
    bool frozen = false;
    bool editing = false;
    bool wrap = true;
};

namespace {

// UI thread only.
std::vector<lv_group_t *> groups;
lv_group_t *group_default = nullptr;

lv_indev_t *group_indev(const lv_group_t *g)
{
    // The first input device bound to the group; focus events carry it as their param.
    for (lv_indev_t *indev = lv_indev_get_next(nullptr); indev; indev = lv_indev_get_next(indev)) {
        if (indev->group == g)
            return indev;
    }
    return nullptr;
}

bool obj_focusable(const lv_obj_t *obj)
{
    if (lv_obj_has_state(obj, LV_STATE_DISABLED))
        return false;
    // A hidden ancestor makes an object unfocusable too.
    for (const lv_obj_t *o = obj; o; o = o->parent) {
        if (lv_obj_has_flag(o, LV_OBJ_FLAG_HIDDEN))
            return false;
    }
    return true;
}

// Moves the focus to `obj` (may be null): DEFOCUSED to the old, FOCUSED to the new.
void group_set_focus(lv_group_t *g, lv_obj_t *obj)
{
    if (g->focused == obj)
        return;
    lv_obj_t *old = g->focused;
    g->focused = obj;
    lv_indev_t *indev = group_indev(g);
    // An object already being deleted gets no DEFOCUSED.
    if (old && !old->being_deleted)
        lv_event_send(old, LV_EVENT_DEFOCUSED, indev);
    // The callbacks may have moved the focus elsewhere already.
    if (obj && g->focused == obj)
        lv_event_send(obj, LV_EVENT_FOCUSED, indev);
}

// The next focusable object after the focused one, in `step` direction.
void group_focus_step(lv_group_t *g, int step)
{
    if (g->frozen || g->objs.empty())
        return;
    auto n = static_cast<long>(g->objs.size());
    auto it = std::find(g->objs.begin(), g->objs.end(), g->focused);
    // With no focused object in the list, the start sits just outside it, so the first probe lands
    // on index 0 going forward or n - 1 going back.
    long start = it == g->objs.end() ? (step > 0 ? -1 : n) : it - g->objs.begin();
    // At most n probes, so every object, the focused one last, is tried once; when none is
    // focusable the focus stays.
    for (long k = 1; k <= n; k++) {
        long i = start + step * k;
        if (i < 0 || i >= n) {
            if (!g->wrap)
                return;
            // With n = 4, start 3 and step 1, i = 4 wraps to 0.
            i = (i % n + n) % n;
        }
        if (obj_focusable(g->objs[static_cast<size_t>(i)])) {
            group_set_focus(g, g->objs[static_cast<size_t>(i)]);
            return;
        }
    }
}

} // namespace

void group_delete_all()
{
    while (!groups.empty())
        lv_group_del(groups.back());
}

lv_group_t *lv_group_create(void)
{
    auto *g = new lv_group_t;
    groups.push_back(g);
    return g;
}

void lv_group_del(lv_group_t *group)
{
    auto it = std::find(groups.begin(), groups.end(), group);
    if (it == groups.end())
        return;
    if (group->focused) {
        // The focus is cleared before DEFOCUSED is sent, so callbacks see a group with no focus.
        lv_obj_t *obj = group->focused;
        group->focused = nullptr;
        lv_event_send(obj, LV_EVENT_DEFOCUSED, group_indev(group));
        lv_obj_invalidate(obj);
    }
    for (lv_indev_t *indev = lv_indev_get_next(nullptr); indev; indev = lv_indev_get_next(indev)) {
        if (indev->group == group)
            lv_indev_set_group(indev, nullptr);
    }
    for (lv_obj_t *obj : group->objs)
        obj->group = nullptr;
    if (group_default == group)
        group_default = nullptr;
    // Searched again because the callbacks of the DEFOCUSED send may have changed `groups`,
    // leaving the earlier iterator stale.
    groups.erase(std::find(groups.begin(), groups.end(), group));
    delete group;
}

void lv_group_set_default(lv_group_t *group)
{
    group_default = group;
}

lv_group_t *lv_group_get_default(void)
{
    return group_default;
}

void lv_group_add_obj(lv_group_t *group, lv_obj_t *obj)
{
    if (group == nullptr || obj == nullptr || obj->group == group)
        return;
    // An object is in at most one group; it leaves the old one first.
    if (obj->group)
        lv_group_remove_obj(obj);
    obj->group = group;
    group->objs.push_back(obj);
    // The first object is focused at once.
    if (group->focused == nullptr)
        group_focus_step(group, 1);
}

void lv_group_remove_obj(lv_obj_t *obj)
{
    lv_group_t *g = obj->group;
    if (g == nullptr)
        return;
    if (g->focused == obj) {
        // Unfrozen so the focus can step away from the object that leaves.
        g->frozen = false;
        if (g->objs.size() == 1)
            group_set_focus(g, nullptr);
        else
            group_focus_step(g, 1);
        if (g->focused == obj) // nothing else could take the focus
            g->focused = nullptr;
    }
    g->objs.erase(std::find(g->objs.begin(), g->objs.end(), obj));
    obj->group = nullptr;
}

void lv_group_remove_all_objs(lv_group_t *group)
{
    while (!group->objs.empty())
        lv_group_remove_obj(group->objs.back());
}

void lv_group_focus_obj(lv_obj_t *obj)
{
    if (obj == nullptr || obj->group == nullptr || obj->group->frozen)
        return;
    // Focusing an object directly ends edit mode first.
    lv_group_set_editing(obj->group, false);
    group_set_focus(obj->group, obj);
}

void lv_group_focus_next(lv_group_t *group)
{
    group_focus_step(group, 1);
}

void lv_group_focus_prev(lv_group_t *group)
{
    group_focus_step(group, -1);
}

void lv_group_focus_freeze(lv_group_t *group, bool en)
{
    group->frozen = en;
}

lv_res_t lv_group_send_data(lv_group_t *group, uint32_t c)
{
    lv_obj_t *act = lv_group_get_focused(group);
    if (act == nullptr)
        return LV_RES_OK;
    if (lv_obj_has_state(act, LV_STATE_DISABLED))
        return LV_RES_OK;
    // The key travels as a pointer to this local, valid only during the send.
    return lv_event_send(act, LV_EVENT_KEY, &c);
}

void lv_group_set_editing(lv_group_t *group, bool edit)
{
    if (group == nullptr || group->editing == edit)
        return;
    group->editing = edit;
    // Redraws the focused object so the change of mode shows.
    if (group->focused)
        lv_obj_invalidate(group->focused);
}

void lv_group_set_wrap(lv_group_t *group, bool en)
{
    group->wrap = en;
}

lv_obj_t *lv_group_get_focused(const lv_group_t *group)
{
    return group ? group->focused : nullptr;
}

bool lv_group_get_editing(const lv_group_t *group)
{
    return group && group->editing;
}

bool lv_group_get_wrap(lv_group_t *group)
{
    return group->wrap;
}

uint32_t lv_group_get_obj_count(lv_group_t *group)
{
    return static_cast<uint32_t>(group->objs.size());
}
