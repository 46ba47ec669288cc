/*
 * Builds the ServerLimits a server starts with. The session and connection caps come from
 * environment variables, and the connection cap is then lowered to fit under the process's
 * open-file soft limit minus a reserve. The three time-outs come from process-wide atomics that
 * tests set through server_limits_set_timeouts. Each call reads everything afresh, so a server
 * gets the settings in force when it calls server_limits_now.
 */
#include "server_limits.h"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

// Milliseconds set by server_limits_set_timeouts, where zero or a negative value means the
// ServerLimits default; they are atomic so a test may set them from any thread.
std::atomic<int> g_first_request_ms{0};
std::atomic<int> g_idle_ms{0};
std::atomic<int> g_session_ms{0};

// A positive whole number from the environment, else `fallback` (with a word on
// standard error when the setting is there but unusable).
size_t setting(const char *name, size_t fallback)
{
    const char *text = std::getenv(name);
    if (text == nullptr || *text == '\0')
        return fallback;
    char *end = nullptr;
    long long value = std::strtoll(text, &end, 10);
    // Trailing text or a value under 1 falls back with a warning, so "12x", "0" and "-5" all give
    // `fallback`.
    if (*end != '\0' || value < 1) {
        std::fprintf(stderr, "rtsp: %s=%s is not a positive number; %zu applies\n", name, text,
                     fallback);
        return fallback;
    }
    return static_cast<size_t>(value);
}

uint64_t timeout_us(const std::atomic<int> &set_ms, int default_ms)
{
    int ms = set_ms.load();
    // For example, 250 ms gives 250000 µs, while 0 gives the default, so 5000 ms becomes 5000000
    // µs.
    return static_cast<uint64_t>(ms > 0 ? ms : default_ms) * 1000ULL;
}

} // namespace

// For example, a soft limit of 1024 keeps 256 descriptors, and a soft limit of 200 keeps the floor
// of 64.
size_t descriptor_reserve(size_t soft_limit)
{
    // A quarter of the descriptors, at least 64, for the media stack, files, logs
    // and the server's own sockets.
    return std::max<size_t>(64, soft_limit / 4);
}

ServerLimits server_limits_now()
{
    ServerLimits limits;
    limits.max_sessions = setting("PANEL_RTSP_MAX_SESSIONS", ServerLimits::kDefaultMaxSessions);
    limits.max_connections =
        setting("PANEL_RTSP_MAX_CONNECTIONS", ServerLimits::kDefaultMaxConnections);
    rlimit files{};
    // An unlimited or unreadable soft limit leaves the configured cap as it is.
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
        size_t soft = static_cast<size_t>(files.rlim_cur);
        // With a soft limit of 1024 the reserve is 256 and the cap is min(256, 768) = 256; with 50
        // the reserve of 64 exceeds it, so the cap drops to 1 rather than 0.
        size_t reserve = descriptor_reserve(soft);
        limits.max_connections =
            std::min(limits.max_connections, soft > reserve ? soft - reserve : 1);
    }
    limits.first_request_us = timeout_us(g_first_request_ms, ServerLimits::kDefaultFirstRequestMs);
    limits.idle_us = timeout_us(g_idle_ms, ServerLimits::kDefaultIdleMs);
    limits.session_us = timeout_us(g_session_ms, ServerLimits::kDefaultSessionMs);
    return limits;
}

void server_limits_set_timeouts(int first_request_ms, int idle_ms, int session_ms)
{
    g_first_request_ms.store(first_request_ms);
    g_idle_ms.store(idle_ms);
    g_session_ms.store(session_ms);
}
