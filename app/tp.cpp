// Evdev touch reader. The kernel queues events between LVGL's polls; each poll drains
// the queue and keeps only the latest position and button state, so a position and a
// press that arrive in one poll are reported together whatever their order. The
// button changes at most once a poll: LVGL sees a state only as a poll reports it, so
// a press and its release queued together (a quick tap, or any tap while the UI
// thread is busy) must reach it in two polls, or the tap is lost.

#include "tp.h"

#include "sysroot.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

namespace {

// Module state, UI thread only. The descriptor starts closed so that a poll before
// tp_init never reads from standard input.
int evdev_fd = -1;
int evdev_root_x;
int evdev_root_y;
int evdev_button;
int evdev_key_val;
int evdev_rot;

// Bytes of an event record that a read delivered only in part; the rest follows in a
// later read, so no half record is ever decoded.
unsigned char evdev_partial[sizeof(input_event)];
size_t evdev_partial_len;

// The event that would have changed the button a second time in the last poll; the
// next poll starts with it.
input_event evdev_held;
bool evdev_holding;

constexpr const char kReaderName[] = "tp_read";

enum class Effect : uint8_t { none, add_x, add_y, set_x, set_y, press, release, button, key };

constexpr int kAnyCode = -1;
constexpr int64_t kAnyValue = INT64_MIN;

struct EventRule {
    uint16_t type;
    int code;      // kAnyCode matches every code
    int64_t value; // kAnyValue matches every value
    Effect effect;
};

// First matching row wins; an event that matches no row has no effect (EV_SYN among
// them). Every EV_KEY event ends in the button or key row.
constexpr EventRule kEventRules[] = {
    {EV_REL, REL_X, kAnyValue, Effect::add_x},
    {EV_REL, REL_Y, kAnyValue, Effect::add_y},
    {EV_ABS, ABS_X, kAnyValue, Effect::set_x},
    {EV_ABS, ABS_MT_POSITION_X, kAnyValue, Effect::set_x},
    {EV_ABS, ABS_Y, kAnyValue, Effect::set_y},
    {EV_ABS, ABS_MT_POSITION_Y, kAnyValue, Effect::set_y},
    {EV_ABS, ABS_MT_TRACKING_ID, -1, Effect::release},
    {EV_ABS, ABS_MT_TRACKING_ID, 0, Effect::press},
    {EV_KEY, BTN_MOUSE, kAnyValue, Effect::button},
    {EV_KEY, BTN_TOUCH, kAnyValue, Effect::button},
    {EV_KEY, kAnyCode, kAnyValue, Effect::key},
};

struct KeyMapping {
    uint16_t linux_key;
    uint32_t lv_key;
};

// Left and right step through the focus group rather than move inside a widget.
constexpr KeyMapping kKeyMap[] = {
    {KEY_BACKSPACE, LV_KEY_BACKSPACE}, {KEY_ENTER, LV_KEY_ENTER}, {KEY_UP, LV_KEY_UP},
    {KEY_LEFT, LV_KEY_PREV},           {KEY_RIGHT, LV_KEY_NEXT},  {KEY_DOWN, LV_KEY_DOWN},
};

Effect effect_of(const input_event &ev)
{
    for (const EventRule &rule : kEventRules) {
        if (rule.type == ev.type && (rule.code == kAnyCode || rule.code == ev.code) &&
            (rule.value == kAnyValue || rule.value == ev.value))
            return rule.effect;
    }
    return Effect::none;
}

// The button state that `ev` sets: 1 or 0, or -1 when it leaves the state alone (a
// keypad key sets it too, but always ends its poll).
int button_set_by(const input_event &ev)
{
    switch (effect_of(ev)) {
    case Effect::press:
        return 1;
    case Effect::release:
        return 0;
    case Effect::button:
        return ev.value == 0 || ev.value == 1 ? ev.value : -1;
    default:
        return -1;
    }
}

uint32_t lv_key_of(uint16_t linux_key)
{
    for (const KeyMapping &m : kKeyMap) {
        if (m.linux_key == linux_key)
            return m.lv_key;
    }
    return 0;
}

// Relative motion saturates instead of overflowing on a runaway device.
int add_saturated(int base, int32_t delta)
{
    int64_t sum = static_cast<int64_t>(base) + delta;
    return static_cast<int>(std::clamp<int64_t>(sum, INT_MIN, INT_MAX));
}

lv_indev_state_t state_of(int button)
{
    return button ? LV_INDEV_STATE_PRESSED : LV_INDEV_STATE_RELEASED;
}

// A key on a keypad driver is reported at once, one per poll; the events behind it
// stay queued for the next poll.
void report_key(const input_event &ev, lv_indev_data_t *data)
{
    printf("%s 3\n", kReaderName);
    int button = ev.value != 0 ? 1 : 0;
    uint32_t key = lv_key_of(ev.code);
    printf("%s %d, %d\n", kReaderName, ev.code, static_cast<int>(key));
    data->state = state_of(button);
    data->key = key;
    evdev_key_val = static_cast<int>(key);
    evdev_button = button;
}

void apply_button(int32_t value)
{
    printf("%s 2\n", kReaderName);
    if (value == 0 || value == 1) // 2 is autorepeat: the state stays
        evdev_button = value;
}

// Applies one event; true when the poll must end here (a keypad key was reported).
bool apply_event(const input_event &ev, const lv_indev_drv_t *drv, lv_indev_data_t *data)
{
    switch (effect_of(ev)) {
    case Effect::none:
        break;
    case Effect::add_x:
        evdev_root_x = add_saturated(evdev_root_x, ev.value);
        break;
    case Effect::add_y:
        evdev_root_y = add_saturated(evdev_root_y, ev.value);
        break;
    case Effect::set_x:
        evdev_root_x = ev.value;
        break;
    case Effect::set_y:
        evdev_root_y = ev.value;
        break;
    case Effect::press:
        evdev_button = 1;
        break;
    case Effect::release:
        evdev_button = 0;
        break;
    case Effect::button:
        printf("%s 1\n", kReaderName);
        apply_button(ev.value);
        break;
    case Effect::key:
        printf("%s 1\n", kReaderName);
        if (drv->type == LV_INDEV_TYPE_KEYPAD) {
            report_key(ev, data);
            return true;
        }
        break;
    }
    return false;
}

// Reads until one whole record is in hand; false once a read returns 0 or fails (the
// queue is empty, or there is no device). A partial record waits for the next poll.
bool read_event(input_event *ev)
{
    while (evdev_partial_len < sizeof(input_event)) {
        ssize_t n = read(evdev_fd, evdev_partial + evdev_partial_len,
                         sizeof(input_event) - evdev_partial_len);
        if (n <= 0)
            return false;
        evdev_partial_len += static_cast<size_t>(n);
    }
    memcpy(ev, evdev_partial, sizeof(input_event));
    evdev_partial_len = 0;
    return true;
}

// The held event first, then the queue.
bool next_event(input_event *ev)
{
    if (evdev_holding) {
        *ev = evdev_held;
        evdev_holding = false;
        return true;
    }
    return read_event(ev);
}

// Whether `ev` would undo a change of the button made earlier in this poll.
bool changes_button_back(const input_event &ev, int button_at_start)
{
    return evdev_button != button_at_start && button_set_by(ev) == button_at_start;
}

bool turns_quarter(int rotation)
{
    return rotation == 90 || rotation == 270;
}

// Fits the device position to the display. A quarter-turned UI has its axes swapped
// against the panel, so the device's x runs along the display's vertical.
lv_point_t fit_point(const lv_indev_drv_t *drv)
{
    lv_coord_t x = std::max(evdev_root_x, 0);
    lv_coord_t y = std::max(evdev_root_y, 0);
    if (drv->disp == nullptr) // never attached to a display: nothing to fit to
        return lv_point_t{x, y};
    lv_coord_t hor = drv->disp->driver->hor_res;
    lv_coord_t ver = drv->disp->driver->ver_res;
    if (turns_quarter(evdev_rot)) {
        x = std::min(x, ver - 1);
        y = std::min(y, hor - 1);
        return lv_point_t{y, ver - 1 - x};
    }
    return lv_point_t{std::min(x, hor - 1), std::min(y, ver - 1)};
}

void report_state(const lv_indev_drv_t *drv, lv_indev_data_t *data)
{
    if (drv->type == LV_INDEV_TYPE_KEYPAD) {
        data->key = static_cast<uint32_t>(evdev_key_val);
        data->state = state_of(evdev_button);
    } else if (drv->type == LV_INDEV_TYPE_POINTER) {
        data->point = fit_point(drv);
        data->state = state_of(evdev_button);
    }
}

} // namespace

void tp_init(int rotation)
{
    evdev_root_x = 0;
    evdev_root_y = 0;
    evdev_key_val = 0;
    evdev_button = 0;
    evdev_partial_len = 0;
    evdev_holding = false;
    evdev_rot = rotation;
    if (evdev_fd >= 0) // a second init must not leak the first descriptor
        close(evdev_fd);
    evdev_fd = open(sysroot_path("/dev/input/event0").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (evdev_fd == -1) {
        perror("unable open evdev interface:");
        return;
    }
    fcntl(evdev_fd, F_SETFL, O_ASYNC | O_NONBLOCK);
}

void tp_read(lv_indev_drv_t *drv, lv_indev_data_t *data)
{
    const int button_at_start = evdev_button;
    input_event ev;
    while (next_event(&ev)) {
        if (changes_button_back(ev, button_at_start)) {
            evdev_held = ev;
            evdev_holding = true;
            break;
        }
        if (apply_event(ev, drv, data))
            return;
    }
    report_state(drv, data);
}
