// The simulated panel: its connector's mode and its refresh pacing.

#include "panel.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr PanelMode kDefaultMode = {720, 1280};
// The UI library's image sizes are 11-bit fields: the screens' full-screen background
// of a wider or taller panel wraps to nothing, and the buttons on it are neither drawn
// nor usable.
constexpr RK_U32 kMaxSide = 2047;
// Parsed values stop growing here: anything above is too large all the same.
constexpr RK_U32 kParseCap = 1u << 20;
constexpr auto kRefreshPeriod = std::chrono::nanoseconds(1000000000 / kPanelRefreshHz);

// One sender at a time waits for its refresh: g_refresh_busy marks it. Both values are
// guarded by g_refresh_mutex; g_refresh_free tells waiting senders that it is their turn.
std::mutex g_refresh_mutex;
std::condition_variable g_refresh_free;
bool g_refresh_busy = false;
Clock::time_point g_last_refresh;
bool g_refreshed = false;

// Reads the decimal digits at *text (at least one) and moves past them.
bool parse_side(const char **text, RK_U32 *side)
{
    const char *p = *text;
    if (*p < '0' || *p > '9')
        return false;
    RK_U32 value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = std::min<RK_U32>(value * 10 + static_cast<RK_U32>(*p - '0'), kParseCap);
    *text = p;
    *side = value;
    return true;
}

// "<width>x<height>", decimal digits only.
bool parse_mode(const char *text, PanelMode *mode)
{
    return parse_side(&text, &mode->width) && *text++ == 'x' && parse_side(&text, &mode->height) &&
           *text == '\0';
}

} // namespace

PanelMode panel_mode()
{
    const char *text = std::getenv("PANEL_MODE");
    if (text == nullptr)
        return kDefaultMode;
    PanelMode mode{};
    const char *refusal = nullptr;
    if (!parse_mode(text, &mode))
        refusal = "is not <width>x<height>";
    else if (mode.width > kMaxSide || mode.height > kMaxSide)
        refusal = "refused: wider or taller than 2047 pixels, the largest image the UI "
                  "library draws";
    if (refusal == nullptr)
        return mode;
    std::fprintf(stderr, "PANEL_MODE \"%s\" %s; using %ux%u\n", text, refusal, kDefaultMode.width,
                 kDefaultMode.height);
    return kDefaultMode;
}

bool panel_wait_refresh(RK_S32 milli_sec)
{
    const bool limited = milli_sec >= 0;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(limited ? milli_sec : 0);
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
