// LVGL's clock and its timers. The clock only moves by lv_tick_inc; timers run
// inside lv_timer_handler on the UI thread, newest first, as LVGL runs them.
#include "lv_internal.h"

#include <algorithm>
#include <atomic>

namespace {

// Written by whatever thread ticks; read by the UI thread.
std::atomic<uint32_t> sys_time{0};

// UI thread only.
std::vector<lv_timer_t *> timers; // oldest first
bool timers_changed = false;      // a timer was created or deleted during a run
bool handler_running = false;
bool timers_enabled = true;

uint32_t timer_remaining(const lv_timer_t *t)
{
    uint32_t elapsed = lv_tick_elaps(t->last_run);
    return elapsed >= t->period ? 0 : t->period - elapsed;
}

// Runs the timer when it is due; true when it ran.
bool timer_exec(lv_timer_t *t)
{
    if (t->paused || timer_remaining(t) != 0)
        return false;
    int32_t original_repeat = t->repeat_count;
    if (t->repeat_count > 0)
        t->repeat_count--;
    t->last_run = lv_tick_get();
    timers_changed = false;
    if (t->timer_cb && original_repeat != 0)
        t->timer_cb(t);
    // The callback may have deleted its own timer; only then is the list changed
    // behind our back, so `t` is touched again only when nothing was deleted.
    if (!timers_changed && t->repeat_count == 0)
        lv_timer_del(t);
    return true;
}

// One pass over the timers, newest first. False when the list changed under it.
bool timer_run_pass()
{
    for (size_t i = timers.size(); i-- > 0;) {
        if (timer_exec(timers[i]) && timers_changed)
            return false;
    }
    return true;
}

uint32_t timer_time_till_next()
{
    uint32_t next = LV_NO_TIMER_READY;
    for (lv_timer_t *t : timers) {
        if (!t->paused)
            next = std::min(next, timer_remaining(t));
    }
    return next;
}

} // namespace

void lv_tick_inc(uint32_t tick_period)
{
    sys_time.fetch_add(tick_period, std::memory_order_relaxed);
}

uint32_t lv_tick_get(void)
{
    return sys_time.load(std::memory_order_relaxed);
}

uint32_t lv_tick_elaps(uint32_t prev_tick)
{
    return lv_tick_get() - prev_tick; // unsigned arithmetic copes with the wrap
}

uint32_t lv_timer_handler(void)
{
    if (handler_running || !timers_enabled)
        return 1;
    handler_running = true;
    while (!timer_run_pass()) {
    }
    handler_running = false;
    return timer_time_till_next();
}

lv_timer_t *lv_timer_create_basic(void)
{
    return lv_timer_create(nullptr, 500, nullptr);
}

lv_timer_t *lv_timer_create(lv_timer_cb_t timer_xcb, uint32_t period, void *user_data)
{
    auto *t = new lv_timer_t{};
    t->period = period;
    t->timer_cb = timer_xcb;
    t->repeat_count = -1;
    t->last_run = lv_tick_get();
    t->user_data = user_data;
    timers.push_back(t);
    timers_changed = true;
    return t;
}

void lv_timer_del(lv_timer_t *timer)
{
    auto it = std::find(timers.begin(), timers.end(), timer);
    if (it == timers.end())
        return;
    timers.erase(it);
    timers_changed = true;
    delete timer;
}

void lv_timer_pause(lv_timer_t *timer)
{
    timer->paused = 1;
}

void lv_timer_resume(lv_timer_t *timer)
{
    timer->paused = 0;
}

void lv_timer_set_cb(lv_timer_t *timer, lv_timer_cb_t timer_cb)
{
    timer->timer_cb = timer_cb;
}

void lv_timer_set_period(lv_timer_t *timer, uint32_t period)
{
    timer->period = period;
}

void lv_timer_ready(lv_timer_t *timer)
{
    timer->last_run = lv_tick_get() - timer->period - 1;
}

void lv_timer_set_repeat_count(lv_timer_t *timer, int32_t repeat_count)
{
    timer->repeat_count = repeat_count;
}

void lv_timer_reset(lv_timer_t *timer)
{
    timer->last_run = lv_tick_get();
}

void lv_timer_enable(bool en)
{
    timers_enabled = en;
}

lv_timer_t *lv_timer_get_next(lv_timer_t *timer)
{
    // Newest first, as LVGL walks them.
    if (timers.empty())
        return nullptr;
    if (timer == nullptr)
        return timers.back();
    auto it = std::find(timers.begin(), timers.end(), timer);
    if (it == timers.end() || it == timers.begin())
        return nullptr;
    return *(it - 1);
}

void timer_delete_all()
{
    for (lv_timer_t *t : timers)
        delete t;
    timers.clear();
    timers_changed = true;
    timers_enabled = true;
}
