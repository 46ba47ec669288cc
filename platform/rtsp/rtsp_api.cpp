// The library's entry points: handle look-up, fault injection, argument checks; the
// work is in RtspServer and LiveSession.

#include "fault_inject.h"
#include "live_session.h"
#include "rtsp_demo.h"
#include "rtsp_handles.h"
#include "rtsp_server.h"
#include "rtsp_testing.h"
#include "server_limits.h"

#include <cstdio>

namespace {

// The code an armed fault gives as the call's result.
bool injected(const char *op, int *result)
{
    // When fault_take gives a code for `op`, the entry point returns that code and skips its real
    // work.
    long long code = 0;
    if (!fault_take(op, &code))
        return false;
    *result = static_cast<int>(code);
    return true;
}

} // namespace

extern "C" rtsp_demo_handle create_rtsp_demo(int port)
{
    int code = 0;
    // An injected fault fails creation before RtspServer::start is tried. The armed code is only
    // printed, because the result here is a handle.
    if (injected("create_rtsp_demo", &code)) {
        std::fprintf(stderr, "create_rtsp_demo: TCP port %d: injected fault %d\n", port, code);
        return nullptr;
    }
    std::string reason;
    std::shared_ptr<RtspServer> server = RtspServer::start(port, &reason);
    if (server == nullptr) {
        std::fprintf(stderr, "create_rtsp_demo: cannot listen on TCP port %d: %s\n", port,
                     reason.c_str());
        return nullptr;
    }
    return handles_add_server(std::move(server));
}

extern "C" rtsp_session_handle rtsp_new_session(rtsp_demo_handle demo, const char *path)
{
    std::shared_ptr<RtspServer> server = handles_server(demo);
    int code = 0;
    // The path must begin with '/'. The fault is checked last, so an armed fault is used up only
    // by a call that would otherwise go ahead.
    if (server == nullptr || path == nullptr || path[0] != '/' ||
        injected("rtsp_new_session", &code))
        return nullptr;
    std::shared_ptr<LiveSession> live = LiveSession::create(server, path);
    rtsp_session_handle handle = handles_add_session(demo, live);
    if (handle == nullptr)
        std::fprintf(stderr, "rtsp_new_session: %s: the server has a session there\n", path);
    else
        live->open();
    return handle;
}

extern "C" int rtsp_set_video(rtsp_session_handle session, int codec_id, const uint8_t *codec_data,
                              int data_len)
{
    std::shared_ptr<LiveSession> live = handles_session(session);
    int code = 0;
    if (live == nullptr)
        return -1;
    // The handle is checked before any fault, so an unknown handle gives -1 even while a fault is
    // armed.
    if (injected("rtsp_set_video", &code))
        return code;
    return live->set_video(codec_id, codec_data, data_len);
}

extern "C" int rtsp_sync_video_ts(rtsp_session_handle session, uint64_t ts, uint64_t ntptime)
{
    std::shared_ptr<LiveSession> live = handles_session(session);
    int code = 0;
    if (live == nullptr)
        return -1;
    if (injected("rtsp_sync_video_ts", &code))
        return code;
    // The pair is the caller's reltime `ts` together with the NTP time of the same instant.
    live->sync(TimePair{ts, ntptime});
    return 0;
}

extern "C" int rtsp_tx_video(rtsp_session_handle session, const uint8_t *data, int len, uint64_t ts)
{
    std::shared_ptr<LiveSession> live = handles_session(session);
    int code = 0;
    // Empty and negative lengths are rejected before the fault check, so the int is widened to
    // size_t only once it is known to be positive.
    if (live == nullptr || data == nullptr || len <= 0)
        return -1;
    if (injected("rtsp_tx_video", &code))
        return code;
    return live->send(data, static_cast<size_t>(len), ts);
}

extern "C" int rtsp_do_event(rtsp_demo_handle demo)
{
    std::shared_ptr<RtspServer> server = handles_server(demo);
    // Nothing is processed here; the call only tells whether the handle is known.
    return server == nullptr ? -1 : 0;
}

extern "C" int rtsp_del_session(rtsp_session_handle session)
{
    // The handle is removed from the table before close(), so any later call with it gets -1.
    std::shared_ptr<LiveSession> live = handles_take_session(session);
    if (live == nullptr)
        return -1;
    live->close();
    return 0;
}

extern "C" int rtsp_del_demo(rtsp_demo_handle demo)
{
    std::vector<std::shared_ptr<LiveSession>> sessions;
    std::shared_ptr<RtspServer> server = handles_take_server(demo, &sessions);
    if (server == nullptr)
        return -1;
    // Sessions are closed before the server stops. handles_take_server already removed them from
    // the table, so their handles fail from now on.
    for (const std::shared_ptr<LiveSession> &live : sessions)
        live->close();
    server->stop();
    return 0;
}

extern "C" int rtsp_test_client_count(rtsp_demo_handle demo)
{
    std::shared_ptr<RtspServer> server = handles_server(demo);
    return server == nullptr ? -1 : server->connection_count();
}

extern "C" int rtsp_test_rtsp_sessions(rtsp_demo_handle demo)
{
    std::shared_ptr<RtspServer> server = handles_server(demo);
    return server == nullptr ? -1 : server->session_count();
}

extern "C" void rtsp_test_set_timeouts(int first_request_ms, int idle_ms, int session_ms)
{
    server_limits_set_timeouts(first_request_ms, idle_ms, session_ms);
}

extern "C" int rtsp_test_session_stats_get(rtsp_session_handle session,
                                           rtsp_test_session_stats *out)
{
    std::shared_ptr<LiveSession> live = handles_session(session);
    if (live == nullptr || out == nullptr)
        return -1;
    *out = live->stats();
    return 0;
}

extern "C" int rtsp_test_live_objects(void)
{
    // Counts the servers and sessions still registered. A session leaves the table through
    // rtsp_del_session or together with its server.
    return handles_count();
}
