// Pointer input: presses go to the top-most clickable object under the point,
// which then gets the press, release and click events of that touch.
#include "indev_internal.h"

#include <algorithm>

namespace {

lv_obj_t *indev_search(lv_disp_t *disp, lv_point_t *point)
{
    // The search order is fixed: system layer, top layer, then active screen, so objects on the
    // layers take presses over the screen. A null active screen is skipped.
    lv_obj_t *found = lv_indev_search_obj(disp->sys_layer, point);
    if (found == nullptr)
        found = lv_indev_search_obj(disp->top_layer, point);
    if (found == nullptr && disp->act_scr)
        found = lv_indev_search_obj(disp->act_scr, point);
    return found;
}

// A press gives focus: in a group through the group, else directly.
void indev_click_focus(lv_indev_t *indev)
{
    lv_obj_t *obj = indev_obj_act;
    auto &ptr = indev->proc.types.pointer;
    // Pressing the object that a touch last focused sends no new focus events.
    if (!lv_obj_has_flag(obj, LV_OBJ_FLAG_CLICK_FOCUSABLE) || ptr.last_pressed == obj)
        return;
    auto *g_act = static_cast<lv_group_t *>(lv_obj_get_group(obj));
    lv_obj_t *prev = ptr.last_pressed;
    auto *g_prev = prev ? static_cast<lv_group_t *>(lv_obj_get_group(prev)) : nullptr;
    // An object outside any group is defocused here directly; one in a group is not sent DEFOCUSED
    // here.
    if (prev && g_prev == nullptr && !indev_send(indev, prev, LV_EVENT_DEFOCUSED))
        return;
    if (g_act) {
        lv_group_focus_obj(obj);
        // Group focusing sends events that may reset the device, so the press stops here in that
        // case.
        if (indev_reset_check(indev))
            return;
    } else if (!indev_send(indev, obj, LV_EVENT_FOCUSED)) {
        return;
    }
    // The object is recorded only when focusing finished without a reset.
    ptr.last_pressed = obj;
}

void indev_proc_press(lv_indev_t *indev)
{
    _lv_indev_proc_t &proc = indev->proc;
    auto &ptr = proc.types.pointer;
    if (proc.wait_until_release)
        return;
    // A non-null act_obj means this is a continuing press on an object found earlier.
    indev_obj_act = ptr.act_obj;
    if (indev_obj_act == nullptr) {
        indev_obj_act = indev_search(indev->driver->disp, &ptr.act_point);
        if (indev_obj_act == nullptr)
            return;
        ptr.act_obj = indev_obj_act;
        ptr.last_obj = indev_obj_act;
        proc.pr_timestamp = lv_tick_get();
        proc.long_pr_sent = 0;
        // A PRESSED handler may call lv_indev_wait_release, which ends this touch at once.
        if (!indev_send(indev, indev_obj_act, LV_EVENT_PRESSED) || proc.wait_until_release)
            return;
        indev_click_focus(indev);
        if (indev_reset_check(indev))
            return;
    } else if (!obj_hit_test(indev_obj_act, &ptr.act_point)) {
        // The point slid off the pressed object: that press is lost and this
        // touch clicks nothing until it is released.
        lv_obj_t *lost = indev_obj_act;
        ptr.act_obj = nullptr;
        proc.wait_until_release = 1;
        indev_send(indev, lost, LV_EVENT_PRESS_LOST);
        return;
    }
    // PRESSING is sent on every pressed reading, the first one included.
    if (!indev_send(indev, indev_obj_act, LV_EVENT_PRESSING) || proc.wait_until_release)
        return;
    indev_long_press(indev, indev_obj_act);
}

void indev_proc_release(lv_indev_t *indev)
{
    _lv_indev_proc_t &proc = indev->proc;
    auto &ptr = proc.types.pointer;
    // A touch ended by a lost press or by lv_indev_wait_release clears all press state and sends
    // nothing, leaving the device ready for the next press.
    if (proc.wait_until_release) {
        ptr.act_obj = nullptr;
        ptr.last_obj = nullptr;
        proc.pr_timestamp = 0;
        proc.longpr_rep_timestamp = 0;
        proc.wait_until_release = 0;
        return;
    }
    indev_obj_act = ptr.act_obj;
    if (indev_obj_act == nullptr)
        return;
    if (!indev_send(indev, indev_obj_act, LV_EVENT_RELEASED))
        return;
    // SHORT_CLICKED is sent only when no long press happened; CLICKED follows in both cases.
    if (!proc.long_pr_sent && !indev_send(indev, indev_obj_act, LV_EVENT_SHORT_CLICKED))
        return;
    if (!indev_send(indev, indev_obj_act, LV_EVENT_CLICKED))
        return;
    // This cleanup runs only after every event went through. An early return means a reset was
    // raised, and indev_reset_query_handler clears act_obj instead.
    ptr.act_obj = nullptr;
    proc.pr_timestamp = 0;
    proc.longpr_rep_timestamp = 0;
}

} // namespace

void indev_pointer_proc(lv_indev_t *indev, lv_indev_data_t *data)
{
    lv_disp_t *disp = indev->driver->disp;
    // Points beyond the screen count as its edge.
    lv_coord_t hor = lv_disp_get_hor_res(disp);
    lv_coord_t ver = lv_disp_get_ver_res(disp);
    // For example, with a horizontal resolution of 480, x = 500 becomes 479 and x = -3 becomes 0.
    data->point.x = std::max<lv_coord_t>(0, std::min(data->point.x, hor - 1));
    data->point.y = std::max<lv_coord_t>(0, std::min(data->point.y, ver - 1));
    auto &ptr = indev->proc.types.pointer;
    ptr.act_point = data->point;
    if (data->state == LV_INDEV_STATE_PRESSED)
        indev_proc_press(indev);
    else
        indev_proc_release(indev);
    // The point is kept to prefill the next reading in indev_read.
    ptr.last_point = ptr.act_point;
}
