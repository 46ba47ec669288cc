// How every object reacts to input by itself: the pressed and focused states,
// and checkable objects (switches) toggling on release or with arrow keys.
#include "lv_internal.h"

namespace {

void obj_toggle_checked(lv_obj_t *obj)
{
    if (lv_obj_has_state(obj, LV_STATE_CHECKED))
        lv_obj_clear_state(obj, LV_STATE_CHECKED);
    else
        lv_obj_add_state(obj, LV_STATE_CHECKED);
}

void obj_on_released(lv_event_t *e)
{
    lv_obj_t *obj = e->current_target;
    lv_obj_clear_state(obj, LV_STATE_PRESSED);
    if (lv_obj_has_flag(obj, LV_OBJ_FLAG_CHECKABLE)) {
        obj_toggle_checked(obj);
        lv_event_send(obj, LV_EVENT_VALUE_CHANGED, nullptr);
    }
}

void obj_on_key(lv_event_t *e)
{
    lv_obj_t *obj = e->current_target;
    if (!lv_obj_has_flag(obj, LV_OBJ_FLAG_CHECKABLE))
        return;
    uint32_t key = lv_event_get_key(e);
    lv_state_t before = obj->state;
    if (key == LV_KEY_RIGHT || key == LV_KEY_UP)
        lv_obj_add_state(obj, LV_STATE_CHECKED);
    else if (key == LV_KEY_LEFT || key == LV_KEY_DOWN)
        lv_obj_clear_state(obj, LV_STATE_CHECKED);
    // Enter toggles through the release that follows it.
    if (key != LV_KEY_ENTER && obj->state != before)
        lv_event_send(obj, LV_EVENT_VALUE_CHANGED, nullptr);
}

void obj_on_focused(lv_event_t *e)
{
    lv_obj_t *obj = e->current_target;
    lv_indev_t *indev = lv_indev_get_act();
    if (indev == nullptr)
        indev = lv_event_get_indev(e);
    lv_indev_type_t type = lv_indev_get_type(indev);
    lv_state_t state = LV_STATE_FOCUSED;
    // The focus ring is for keys only, not for a focus that a touch gave.
    if (type == LV_INDEV_TYPE_KEYPAD || type == LV_INDEV_TYPE_ENCODER)
        state |= LV_STATE_FOCUS_KEY;
    auto *group = static_cast<lv_group_t *>(lv_obj_get_group(obj));
    if (group && lv_group_get_editing(group)) {
        lv_obj_add_state(obj, state | LV_STATE_EDITED);
    } else {
        lv_obj_add_state(obj, state);
        lv_obj_clear_state(obj, LV_STATE_EDITED);
    }
}

void obj_on_defocused(lv_event_t *e)
{
    lv_obj_clear_state(e->current_target, LV_STATE_FOCUSED | LV_STATE_EDITED | LV_STATE_FOCUS_KEY);
}

void obj_on_pressed(lv_event_t *e)
{
    lv_obj_add_state(e->current_target, LV_STATE_PRESSED);
}

void obj_on_press_lost(lv_event_t *e)
{
    lv_obj_clear_state(e->current_target, LV_STATE_PRESSED);
}

struct EventReaction {
    lv_event_code_t code;
    void (*react)(lv_event_t *e);
};

constexpr EventReaction reactions[] = {
    {LV_EVENT_PRESSED, obj_on_pressed},   {LV_EVENT_PRESS_LOST, obj_on_press_lost},
    {LV_EVENT_RELEASED, obj_on_released}, {LV_EVENT_KEY, obj_on_key},
    {LV_EVENT_FOCUSED, obj_on_focused},   {LV_EVENT_DEFOCUSED, obj_on_defocused},
};

} // namespace

void obj_event_base(lv_event_t *e)
{
    // Only the object the event is for reacts, not the parents it bubbles to.
    if (e->current_target != e->target)
        return;
    for (const EventReaction &r : reactions) {
        if (r.code == e->code) {
            r.react(e);
            return;
        }
    }
}
