// Input devices. Each has a read timer (every LV_INDEV_DEF_READ_PERIOD ms of
// LVGL time) that calls the driver's read callback and hands what it reports
// to the pointer or keypad processing.
#include "indev_internal.h"

#include <algorithm>
#include <cstring>

// indev_act is set only while lv_indev_read_timer_cb runs. indev_obj_act holds the object being
// processed and is cleared whenever a reset is pending.
lv_indev_t *indev_act = nullptr;
lv_obj_t *indev_obj_act = nullptr;

namespace {

// UI thread only.
std::vector<lv_indev_t *> indevs;

// Acts only when a reset was requested, as at registration, driver update or lv_indev_reset. It
// clears the pointer targets and long-press timing so the next reading starts a fresh press.
void indev_reset_query_handler(lv_indev_t *indev)
{
    if (!indev->proc.reset_query)
        return;
    _lv_indev_proc_t &proc = indev->proc;
    proc.types.pointer.act_obj = nullptr;
    proc.types.pointer.last_obj = nullptr;
    proc.long_pr_sent = 0;
    proc.pr_timestamp = 0;
    proc.longpr_rep_timestamp = 0;
    proc.reset_query = 0;
    indev_obj_act = nullptr;
}

void indev_read(lv_indev_t *indev, lv_indev_data_t *data)
{
    // Zeroing leaves continue_reading and every field the driver does not set at false or zero.
    // State, point and key are prefilled with the last values, so a driver that reports nothing
    // repeats the previous reading.
    std::memset(data, 0, sizeof(*data));
    data->state = indev->proc.state;
    if (indev->driver->type == LV_INDEV_TYPE_POINTER)
        data->point = indev->proc.types.pointer.last_point;
    else if (indev->driver->type == LV_INDEV_TYPE_KEYPAD)
        data->key = indev->proc.types.keypad.last_key;
    if (indev->driver->read_cb)
        indev->driver->read_cb(indev->driver, data);
}

} // namespace

// Clearing indev_obj_act here means callers that check after each event stop using an object that
// a handler may have deleted.
bool indev_reset_check(lv_indev_t *indev)
{
    if (indev->proc.reset_query)
        indev_obj_act = nullptr;
    return indev->proc.reset_query;
}

bool indev_send(lv_indev_t *indev, lv_obj_t *obj, lv_event_code_t code)
{
    // The check comes after sending because the event's handlers may delete objects or call
    // lv_indev_reset.
    lv_event_send(obj, code, indev);
    return !indev_reset_check(indev);
}

void indev_long_press(lv_indev_t *indev, lv_obj_t *obj)
{
    _lv_indev_proc_t &proc = indev->proc;
    if (!proc.long_pr_sent) {
        // The time is measured from pr_timestamp, which is set when the press starts. With
        // long_press_time 400, a press held 401 ms sends LONG_PRESSED once; long_pr_sent then
        // switches to the repeat branch.
        if (lv_tick_elaps(proc.pr_timestamp) > indev->driver->long_press_time) {
            if (!indev_send(indev, obj, LV_EVENT_LONG_PRESSED))
                return;
            proc.long_pr_sent = 1;
            proc.longpr_rep_timestamp = lv_tick_get();
        }
    } else if (lv_tick_elaps(proc.longpr_rep_timestamp) > indev->driver->long_press_repeat_time) {
        if (!indev_send(indev, obj, LV_EVENT_LONG_PRESSED_REPEAT))
            return;
        proc.longpr_rep_timestamp = lv_tick_get();
    }
}

void indev_forget_obj(lv_obj_t *obj)
{
    for (lv_indev_t *indev : indevs) {
        auto &ptr = indev->proc.types.pointer;
        if (indev->driver->type == LV_INDEV_TYPE_POINTER) {
            // On a pointer, only references equal to obj are cleared, and lv_indev_reset also
            // raises reset_query so the running press stops.
            if (ptr.act_obj == obj || ptr.last_obj == obj)
                lv_indev_reset(indev, obj);
            if (ptr.last_pressed == obj)
                ptr.last_pressed = nullptr;
        } else if (indev == indev_act && indev_obj_act == obj) {
            lv_indev_reset(indev, obj);
        }
    }
    if (indev_obj_act == obj)
        indev_obj_act = nullptr;
}

void indev_delete_all()
{
    // lv_indev_delete erases each device from indevs, so taking the back each time empties the
    // list and ends the loop.
    while (!indevs.empty())
        lv_indev_delete(indevs.back());
}

void lv_indev_drv_init(lv_indev_drv_t *driver)
{
    // Zeroing leaves read_cb, disp and read_timer null until the caller sets them.
    std::memset(driver, 0, sizeof(*driver));
    driver->type = LV_INDEV_TYPE_NONE;
    driver->long_press_time = LV_INDEV_DEF_LONG_PRESS_TIME;
    driver->long_press_repeat_time = LV_INDEV_DEF_LONG_PRESS_REP_TIME;
}

lv_indev_t *lv_indev_drv_register(lv_indev_drv_t *driver)
{
    if (driver->disp == nullptr)
        driver->disp = lv_disp_get_default();
    // Registration gives null when neither the driver nor a default display supplies one, and then
    // no timer is created.
    if (driver->disp == nullptr)
        return nullptr; // nothing to point at without a display
    auto *indev = new lv_indev_t{};
    indev->driver = driver;
    // A reset is queued so the first timer read starts with cleared press state.
    indev->proc.reset_query = 1;
    // The timer carries the indev as user_data, which lv_indev_read_timer_cb reads back.
    driver->read_timer = lv_timer_create(lv_indev_read_timer_cb, LV_INDEV_DEF_READ_PERIOD, indev);
    indevs.push_back(indev);
    return indev;
}

void lv_indev_drv_update(lv_indev_t *indev, lv_indev_drv_t *new_drv)
{
    // The read timer moves over to the new driver and keeps its period. A reset is queued because
    // the state built with the old driver no longer applies.
    lv_timer_t *timer = indev->driver->read_timer;
    indev->driver = new_drv;
    new_drv->read_timer = timer;
    timer->user_data = indev;
    indev->proc.reset_query = 1;
}

void lv_indev_delete(lv_indev_t *indev)
{
    // A handle not in the list is ignored.
    auto it = std::find(indevs.begin(), indevs.end(), indev);
    if (it == indevs.end())
        return;
    // The timer is deleted before the indev is freed, so its user_data is not used after the
    // delete.
    lv_timer_del(indev->driver->read_timer);
    indev->driver->read_timer = nullptr;
    indevs.erase(it);
    if (indev_act == indev)
        indev_act = nullptr;
    delete indev;
}

lv_indev_t *lv_indev_get_next(lv_indev_t *indev)
{
    // A null handle starts iteration at the first device; the order is the order of registration.
    if (indev == nullptr)
        return indevs.empty() ? nullptr : indevs.front();
    auto it = std::find(indevs.begin(), indevs.end(), indev);
    // The last device and a handle not in the list both end the iteration with null.
    if (it == indevs.end() || it + 1 == indevs.end())
        return nullptr;
    return *(it + 1);
}

void lv_indev_read_timer_cb(lv_timer_t *timer)
{
    auto *indev = static_cast<lv_indev_t *>(timer->user_data);
    // Disabled devices and devices without a display are not read at all.
    if (indev->driver->disp == nullptr || indev->proc.disabled)
        return;
    indev_act = indev;
    // A pending reset is handled before reading, so this reading starts with cleared targets.
    indev_reset_query_handler(indev);
    indev_obj_act = nullptr;
    lv_indev_data_t data;
    // Drivers holding buffered readings set continue_reading to be read again in the same tick.
    do {
        indev_read(indev, &data);
        indev->proc.state = data.state;
        // Only pressed readings refresh the display's last activity time.
        if (data.state == LV_INDEV_STATE_PRESSED)
            indev->driver->disp->last_activity_time = lv_tick_get();
        if (indev->driver->type == LV_INDEV_TYPE_POINTER)
            indev_pointer_proc(indev, &data);
        else if (indev->driver->type == LV_INDEV_TYPE_KEYPAD)
            indev_keypad_proc(indev, &data);
        // A reset raised by an event during processing is handled at once, so the next loop pass
        // starts clean.
        indev_reset_query_handler(indev);
        // A callback may have removed the device's display meanwhile.
    } while (data.continue_reading && indev->driver->disp);
    indev_act = nullptr;
    indev_obj_act = nullptr;
}

void lv_indev_enable(lv_indev_t *indev, bool en)
{
    for (lv_indev_t *i : indevs) {
        // A null indev enables or disables every device.
        if (indev == nullptr || i == indev)
            i->proc.disabled = en ? 0 : 1;
    }
}

lv_indev_t *lv_indev_get_act(void)
{
    return indev_act;
}

lv_indev_type_t lv_indev_get_type(const lv_indev_t *indev)
{
    return indev ? indev->driver->type : LV_INDEV_TYPE_NONE;
}

void lv_indev_reset(lv_indev_t *indev, lv_obj_t *obj)
{
    for (lv_indev_t *i : indevs) {
        // A null indev resets every device. A null obj clears every pointer reference; otherwise
        // only the references equal to obj are cleared.
        if (indev != nullptr && i != indev)
            continue;
        i->proc.reset_query = 1;
        if (i == indev_act)
            indev_obj_act = nullptr;
        auto &ptr = i->proc.types.pointer;
        if (i->driver->type == LV_INDEV_TYPE_POINTER) {
            if (obj == nullptr || ptr.last_pressed == obj)
                ptr.last_pressed = nullptr;
            if (obj == nullptr || ptr.act_obj == obj)
                ptr.act_obj = nullptr;
            if (obj == nullptr || ptr.last_obj == obj)
                ptr.last_obj = nullptr;
        }
    }
}

void lv_indev_set_group(lv_indev_t *indev, lv_group_t *group)
{
    // Only keypad and encoder devices take a group; the call does nothing for others.
    if (indev->driver->type == LV_INDEV_TYPE_KEYPAD || indev->driver->type == LV_INDEV_TYPE_ENCODER)
        indev->group = group;
}

void lv_indev_get_point(const lv_indev_t *indev, lv_point_t *point)
{
    // Anything that is not a pointer reports (-1,-1).
    if (indev == nullptr || indev->driver->type != LV_INDEV_TYPE_POINTER) {
        point->x = -1;
        point->y = -1;
        return;
    }
    *point = indev->proc.types.pointer.act_point;
}

uint32_t lv_indev_get_key(const lv_indev_t *indev)
{
    return indev && indev->driver->type == LV_INDEV_TYPE_KEYPAD ? indev->proc.types.keypad.last_key
                                                                : 0;
}

void lv_indev_wait_release(lv_indev_t *indev)
{
    if (indev)
        indev->proc.wait_until_release = 1;
}

lv_obj_t *lv_indev_get_obj_act(void)
{
    return indev_obj_act;
}

lv_obj_t *lv_indev_search_obj(lv_obj_t *obj, lv_point_t *point)
{
    // A hidden object hides its whole subtree from the search.
    if (obj == nullptr || lv_obj_has_flag(obj, LV_OBJ_FLAG_HIDDEN))
        return nullptr;
    // Children lie within their parent: look into them only when the point is
    // on the parent, youngest (top-most) first.
    if (obj_hit_test(obj, point) || lv_obj_has_flag(obj, LV_OBJ_FLAG_OVERFLOW_VISIBLE)) {
        // The loop runs from the last (newest, drawn on top) child down to index 0; the `i-- > 0`
        // form avoids unsigned wrap-around.
        for (size_t i = obj->children.size(); i-- > 0;) {
            if (lv_obj_t *found = lv_indev_search_obj(obj->children[i], point))
                return found;
        }
    }
    // The object itself is tried only after its children fail. For example, a non-clickable label
    // on a clickable button returns null from the label, so the button is found.
    if (lv_obj_has_flag(obj, LV_OBJ_FLAG_CLICKABLE) && obj_hit_test(obj, point))
        return obj;
    return nullptr;
}
