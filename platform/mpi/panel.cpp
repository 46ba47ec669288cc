// The simulated panel: its connector's mode and its refresh pacing.

#include "panel.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr PanelMode kDefaultMode = {720, 1280};
constexpr RK_U32 kMaxSide = 4096;
constexpr auto kRefreshPeriod = std::chrono::nanoseconds(1000000000 / kPanelRefreshHz);

// Held by the sender that is waiting for its refresh; guards g_last_refresh.
std::timed_mutex g_refresh_mutex;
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
    const Clock::time_point now = Clock::now();
    const bool limited = milli_sec >= 0;
    const Clock::time_point deadline = now + std::chrono::milliseconds(limited ? milli_sec : 0);
    std::unique_lock<std::timed_mutex> lock(g_refresh_mutex, std::defer_lock);
    if (!limited)
        lock.lock();
    else if (!lock.try_lock_until(deadline))
        return false;
    Clock::time_point slot = g_refreshed ? g_last_refresh + kRefreshPeriod : now;
    if (slot < Clock::now())
        slot = Clock::now();
    if (limited && slot > deadline) {
        std::this_thread::sleep_until(deadline);
        return false;
    }
    std::this_thread::sleep_until(slot);
    g_last_refresh = slot;
    g_refreshed = true;
    return true;
}

void panel_reset()
{
    std::lock_guard<std::timed_mutex> lock(g_refresh_mutex);
    g_refreshed = false;
}
