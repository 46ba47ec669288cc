// The simulated panel: its connector's mode and its refresh pacing.

#include "panel.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr PanelMode kDefaultMode = {720, 1280};
constexpr RK_U32 kMaxSide = 4096;
constexpr auto kRefreshPeriod = std::chrono::nanoseconds(1000000000 / kPanelRefreshHz);

// One sender at a time waits for its refresh: g_refresh_busy marks it. Both values are
// guarded by g_refresh_mutex; g_refresh_free tells waiting senders that it is their turn.
std::mutex g_refresh_mutex;
std::condition_variable g_refresh_free;
bool g_refresh_busy = false;
Clock::time_point g_last_refresh;
bool g_refreshed = false;

} // namespace

PanelMode panel_mode()
{
    const char *text = std::getenv("PANEL_MODE");
    if (text == nullptr)
        return kDefaultMode;
    unsigned w = 0, h = 0;
    char end = 0;
    if (std::sscanf(text, "%ux%u%c", &w, &h, &end) != 2 || w > kMaxSide || h > kMaxSide)
        return kDefaultMode;
    return PanelMode{w, h};
}

bool panel_wait_refresh(RK_S32 milli_sec)
{
    const bool limited = milli_sec >= 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limited ? milli_sec : 0);
    std::unique_lock<std::mutex> lock(g_refresh_mutex);
    auto my_turn = [] { return !g_refresh_busy; };
    if (!limited)
        g_refresh_free.wait(lock, my_turn);
    else if (!g_refresh_free.wait_until(lock, deadline, my_turn))
        return false;
    const Clock::time_point now = Clock::now();
    Clock::time_point slot = g_refreshed ? g_last_refresh + kRefreshPeriod : now;
    if (slot < now)
        slot = now;
    const bool in_time = !limited || slot <= deadline;
    g_refresh_busy = true;
    lock.unlock();
    std::this_thread::sleep_until(in_time ? slot : deadline);
    lock.lock();
    g_refresh_busy = false;
    if (in_time) {
        g_last_refresh = slot;
        g_refreshed = true;
    }
    g_refresh_free.notify_one();
    return in_time;
}

void panel_reset()
{
    std::lock_guard<std::mutex> lock(g_refresh_mutex);
    g_refreshed = false;
}
