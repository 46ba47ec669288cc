#pragma once
// The handles the library gives out: numbers, never addresses, so a stale or made-up
// handle finds nothing instead of freed memory. A call holds a shared reference to
// its object for its duration, so deleting it from another thread meanwhile is safe.
// Thread-safe.

#include "rtsp_demo.h"

#include <memory>
#include <string>
#include <vector>

class RtspServer;
class LiveSession;

rtsp_demo_handle handles_add_server(std::shared_ptr<RtspServer> server);
std::shared_ptr<RtspServer> handles_server(rtsp_demo_handle handle);
// Forgets the server and hands back its sessions, forgotten too.
std::shared_ptr<RtspServer>
handles_take_server(rtsp_demo_handle handle, std::vector<std::shared_ptr<LiveSession>> *sessions);

// Null when another session of that server has the same path.
rtsp_session_handle handles_add_session(rtsp_demo_handle owner,
                                        std::shared_ptr<LiveSession> session);
std::shared_ptr<LiveSession> handles_session(rtsp_session_handle handle);
std::shared_ptr<LiveSession> handles_take_session(rtsp_session_handle handle);

// Servers and sessions known now.
int handles_count();
