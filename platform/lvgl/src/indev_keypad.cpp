// Keypad input: keys act on the focused object of the device's group; Next
// and Prev move the focus, Enter presses and clicks.
#include "indev_internal.h"

namespace {

// What Enter, Next and Prev do on a key press; other keys go to the object.
void keypad_on_press(lv_indev_t *indev, lv_group_t *g, uint32_t key)
{
    indev->proc.pr_timestamp = lv_tick_get();
    indev->proc.long_pr_sent = 0;
    if (key == LV_KEY_NEXT || key == LV_KEY_PREV) {
        lv_group_set_editing(g, false);
        if (key == LV_KEY_NEXT)
            lv_group_focus_next(g);
        else
            lv_group_focus_prev(g);
        return;
    }
    if (lv_obj_has_state(indev_obj_act, LV_STATE_DISABLED))
        return;
    if (lv_group_send_data(g, key) != LV_RES_OK || indev_reset_check(indev))
        return;
    if (key == LV_KEY_ENTER)
        indev_send(indev, indev_obj_act, LV_EVENT_PRESSED);
    else if (key == LV_KEY_ESC)
        indev_send(indev, indev_obj_act, LV_EVENT_CANCEL);
}

void keypad_on_hold(lv_indev_t *indev, uint32_t key)
{
    if (key == LV_KEY_ENTER) {
        if (!indev_send(indev, indev_obj_act, LV_EVENT_PRESSING))
            return;
        indev_long_press(indev, indev_obj_act);
    }
}

void keypad_on_release(lv_indev_t *indev, uint32_t key)
{
    if (key == LV_KEY_ENTER && indev_send(indev, indev_obj_act, LV_EVENT_RELEASED)) {
        if ((indev->proc.long_pr_sent || indev_send(indev, indev_obj_act, LV_EVENT_SHORT_CLICKED)))
            indev_send(indev, indev_obj_act, LV_EVENT_CLICKED);
    }
    indev->proc.pr_timestamp = 0;
    indev->proc.long_pr_sent = 0;
}

} // namespace

void indev_keypad_proc(lv_indev_t *indev, lv_indev_data_t *data)
{
    auto &kp = indev->proc.types.keypad;
    lv_group_t *g = indev->group;
    if (g == nullptr)
        return;
    indev_obj_act = lv_group_get_focused(g);
    if (indev_obj_act == nullptr)
        return;
    uint32_t prev_key = kp.last_key;
    lv_indev_state_t prev_state = kp.last_state;
    kp.last_key = data->key;
    kp.last_state = data->state;
    bool disabled = lv_obj_has_state(indev_obj_act, LV_STATE_DISABLED);
    if (data->state == LV_INDEV_STATE_PRESSED && prev_state == LV_INDEV_STATE_RELEASED)
        keypad_on_press(indev, g, data->key);
    else if (!disabled && data->state == LV_INDEV_STATE_PRESSED)
        keypad_on_hold(indev, data->key);
    else if (!disabled && data->state == LV_INDEV_STATE_RELEASED &&
             prev_state == LV_INDEV_STATE_PRESSED)
        keypad_on_release(indev, prev_key); // the key that went down is the one released
    indev_obj_act = nullptr;
}
