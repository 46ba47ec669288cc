// Events: the class's own reaction first, then the object's callbacks in the
// order they were added. An object deleted meanwhile ends the event at once.
#include "lv_internal.h"

#include <algorithm>
#include <iterator>

namespace {

// Innermost event being sent; older ones follow through `prev`. UI thread only.
lv_event_t *event_head = nullptr;

// Events about the object itself, which never travel on to the parent.
constexpr lv_event_code_t own_events[] = {
    LV_EVENT_HIT_TEST,        LV_EVENT_COVER_CHECK,   LV_EVENT_REFR_EXT_DRAW_SIZE,
    LV_EVENT_DRAW_MAIN_BEGIN, LV_EVENT_DRAW_MAIN,     LV_EVENT_DRAW_MAIN_END,
    LV_EVENT_DRAW_POST_BEGIN, LV_EVENT_DRAW_POST,     LV_EVENT_DRAW_POST_END,
    LV_EVENT_DRAW_PART_BEGIN, LV_EVENT_DRAW_PART_END, LV_EVENT_REFRESH,
    LV_EVENT_DELETE,          LV_EVENT_CHILD_CREATED, LV_EVENT_CHILD_DELETED,
    LV_EVENT_CHILD_CHANGED,   LV_EVENT_SIZE_CHANGED,  LV_EVENT_STYLE_CHANGED,
    LV_EVENT_GET_SELF_SIZE,
};

// Bubbling ends when a callback called lv_event_stop_bubbling or when the current target lacks
// LV_OBJ_FLAG_EVENT_BUBBLE; codes listed in own_events never bubble.
bool event_is_bubbled(const lv_event_t *e)
{
    if (e->stop_bubbling || !lv_obj_has_flag(e->current_target, LV_OBJ_FLAG_EVENT_BUBBLE))
        return false;
    return std::find(std::begin(own_events), std::end(own_events), e->code) == std::end(own_events);
}

// Each descriptor runs in one pass only: those whose filter carries LV_EVENT_PREPROCESS run before
// the class handler, the rest after it. The remaining filter must be LV_EVENT_ALL or the exact
// code; a null callback never matches.
bool dsc_matches(const lv_event_dsc_t *dsc, lv_event_code_t code, bool preprocess)
{
    if (dsc->cb == nullptr || ((dsc->filter & LV_EVENT_PREPROCESS) != 0) != preprocess)
        return false;
    uint32_t filter = dsc->filter & ~static_cast<uint32_t>(LV_EVENT_PREPROCESS);
    return filter == LV_EVENT_ALL || filter == static_cast<uint32_t>(code);
}

// Runs the matching callbacks of the current target. The list is re-read at
// every step because a callback may add or remove callbacks.
lv_res_t event_run_callbacks(lv_event_t *e, bool preprocess)
{
    // Indexing instead of iterators keeps the loop usable when a callback appends to the vector,
    // which would invalidate iterators.
    for (size_t i = 0; i < e->current_target->events.size(); i++) {
        const lv_event_dsc_t *dsc = e->current_target->events[i].get();
        if (!dsc_matches(dsc, e->code, preprocess))
            continue;
        lv_event_cb_t cb = dsc->cb;
        // Set per callback, so lv_event_get_user_data returns the data registered with the one now
        // running.
        e->user_data = dsc->user_data;
        cb(e);
        // `deleted` is set by event_mark_deleted when a callback deletes the target; LV_RES_INV
        // tells every caller up the chain to stop touching the object.
        if (e->deleted)
            return LV_RES_INV;
        if (e->stop_processing)
            return LV_RES_OK;
    }
    return LV_RES_OK;
}

// Order: the active input device's feedback hook, then preprocess callbacks, then the class's own
// handler, then the ordinary callbacks, then the parent. Each step that can run outside code is
// followed by a deleted check.
lv_res_t event_send_core(lv_event_t *e)
{
    lv_indev_t *indev = lv_indev_get_act();
    if (indev && indev->driver->feedback_cb) {
        indev->driver->feedback_cb(indev->driver, static_cast<uint8_t>(e->code));
        if (e->deleted)
            return LV_RES_INV;
    }
    if (event_run_callbacks(e, true) != LV_RES_OK)
        return LV_RES_INV;
    if (e->stop_processing)
        return LV_RES_OK;
    obj_event_base(e);
    if (e->deleted)
        return LV_RES_INV;
    if (event_run_callbacks(e, false) != LV_RES_OK)
        return LV_RES_INV;
    if (!e->stop_processing && e->current_target->parent && event_is_bubbled(e)) {
        e->current_target = e->current_target->parent;
        // The same event goes on up with only current_target changed, so target, param and the
        // stop flags carry over to the parent.
        return event_send_core(e);
    }
    return LV_RES_OK;
}

} // namespace

// Walks every event in progress, outer ones included, so deleting an object inside a nested send
// also ends the outer sends that target it.
void event_mark_deleted(lv_obj_t *obj)
{
    for (lv_event_t *e = event_head; e; e = e->prev) {
        if (e->target == obj || e->current_target == obj)
            e->deleted = 1;
    }
}

lv_res_t lv_event_send(lv_obj_t *obj, lv_event_code_t event_code, void *param)
{
    if (obj == nullptr)
        return LV_RES_OK;
    // The event lives in this stack frame and is pushed on event_head for the length of the send;
    // sends made from callbacks stack above it and are popped first.
    lv_event_t e{};
    e.target = obj;
    e.current_target = obj;
    e.code = event_code;
    e.param = param;
    e.prev = event_head;
    event_head = &e;
    lv_res_t res = event_send_core(&e);
    event_head = e.prev;
    return res;
}

lv_obj_t *lv_event_get_target(lv_event_t *e)
{
    return e->target;
}

lv_obj_t *lv_event_get_current_target(lv_event_t *e)
{
    return e->current_target;
}

lv_event_code_t lv_event_get_code(lv_event_t *e)
{
    // Removes the preprocess bit so callers see only the plain code.
    return static_cast<lv_event_code_t>(e->code & ~LV_EVENT_PREPROCESS);
}

void *lv_event_get_param(lv_event_t *e)
{
    return e->param;
}

void *lv_event_get_user_data(lv_event_t *e)
{
    return e->user_data;
}

void lv_event_stop_bubbling(lv_event_t *e)
{
    e->stop_bubbling = 1;
}

void lv_event_stop_processing(lv_event_t *e)
{
    e->stop_processing = 1;
}

static bool event_is_from_indev(lv_event_code_t code)
{
    // The range test relies on the order of the codes in the enum from LV_EVENT_PRESSED to
    // LV_EVENT_KEY.
    return (code >= LV_EVENT_PRESSED && code <= LV_EVENT_KEY) || code == LV_EVENT_FOCUSED ||
           code == LV_EVENT_DEFOCUSED || code == LV_EVENT_LEAVE;
}

lv_indev_t *lv_event_get_indev(lv_event_t *e)
{
    // Only input-device codes carry an lv_indev_t as param; for any other code null is returned.
    return event_is_from_indev(e->code) ? static_cast<lv_indev_t *>(e->param) : nullptr;
}

uint32_t lv_event_get_key(lv_event_t *e)
{
    // KEY events carry a pointer to a uint32_t key, as lv_group_send_data sends them.
    if (e->code != LV_EVENT_KEY || e->param == nullptr)
        return 0;
    return *static_cast<const uint32_t *>(e->param);
}

lv_event_dsc_t *lv_obj_add_event_cb(lv_obj_t *obj, lv_event_cb_t event_cb, lv_event_code_t filter,
                                    void *user_data)
{
    // Appended, so callbacks run in the order added; each descriptor is a separate heap object, so
    // the returned pointer survives vector growth until that descriptor is removed.
    obj->events.push_back(std::unique_ptr<lv_event_dsc_t>(
        new lv_event_dsc_t{event_cb, user_data, static_cast<uint32_t>(filter)}));
    return obj->events.back().get();
}

// Erases only the first matching descriptor and reports whether there was one.
template <typename Pred> static bool event_remove_first(lv_obj_t *obj, Pred pred)
{
    for (auto it = obj->events.begin(); it != obj->events.end(); ++it) {
        if (pred(it->get())) {
            obj->events.erase(it);
            return true;
        }
    }
    return false;
}

bool lv_obj_remove_event_cb(lv_obj_t *obj, lv_event_cb_t event_cb)
{
    // A null event_cb matches any descriptor, so the first callback is removed whatever it is.
    return event_remove_first(
        obj, [&](const lv_event_dsc_t *d) { return event_cb == nullptr || d->cb == event_cb; });
}

bool lv_obj_remove_event_cb_with_user_data(lv_obj_t *obj, lv_event_cb_t event_cb,
                                           const void *user_data)
{
    return event_remove_first(obj, [&](const lv_event_dsc_t *d) {
        return (event_cb == nullptr || d->cb == event_cb) && d->user_data == user_data;
    });
}

bool lv_obj_remove_event_dsc(lv_obj_t *obj, lv_event_dsc_t *event_dsc)
{
    return event_remove_first(obj, [&](const lv_event_dsc_t *d) { return d == event_dsc; });
}

void *lv_obj_get_event_user_data(lv_obj_t *obj, lv_event_cb_t event_cb)
{
    // The first descriptor with this callback decides; null when there is none.
    for (const auto &d : obj->events) {
        if (d->cb == event_cb)
            return d->user_data;
    }
    return nullptr;
}
