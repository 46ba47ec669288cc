#pragma once
// How much a server lets its clients take, read when it starts: sessions and
// connections in total (settings PANEL_RTSP_MAX_SESSIONS and PANEL_RTSP_MAX_CONNECTIONS;
// connections also stay clear of the process's descriptor limit), and how long a
// client may stay silent.

#include <cstddef>
#include <cstdint>

struct ServerLimits {
    static constexpr size_t kDefaultMaxSessions = 128;
    static constexpr size_t kDefaultMaxConnections = 256;
    static constexpr int kDefaultFirstRequestMs = 5000;
    static constexpr int kDefaultIdleMs = 30000;
    static constexpr int kDefaultSessionMs = 60000;

    size_t max_sessions = kDefaultMaxSessions;
    size_t max_connections = kDefaultMaxConnections;
    // A connection that has sent no whole request this long after it opened is closed.
    uint64_t first_request_us = kDefaultFirstRequestMs * 1000ULL;
    // A connection without a session that has sent nothing this long is closed.
    uint64_t idle_us = kDefaultIdleMs * 1000ULL;
    // A session that heard nothing from its client this long ends (RTCP, a request,
    // interleaved data: anything refreshes it).
    uint64_t session_us = kDefaultSessionMs * 1000ULL;
};

// The settings in force now (environment, descriptor limit, test time-outs).
ServerLimits server_limits_now();

// Descriptors a process keeps for everything but RTSP connections at `soft_limit`.
size_t descriptor_reserve(size_t soft_limit);

// Time-outs that tests shorten; 0 restores the default.
void server_limits_set_timeouts(int first_request_ms, int idle_ms, int session_ms);
