/*
 * Keeps the process-wide table that maps opaque C handles to the servers and sessions they stand
 * for. A handle is a number from one counter shared by both kinds, cast to a pointer type and cast
 * back for look-up, so a server handle never matches a session's id. Every function holds the
 * table mutex for its whole body. Look-ups hand out shared_ptr copies, so an object stays alive
 * for its caller even after its entry is erased. Each session entry records its server's id, which
 * is how duplicate paths are found and how removing a server takes its sessions along.
 */
#include "rtsp_handles.h"

#include "live_session.h"
#include "rtsp_server.h"

#include <cstdint>
#include <map>
#include <mutex>

namespace {

struct SessionEntry {
    uintptr_t owner;
    std::shared_ptr<LiveSession> session;
};

// Never destroyed: a server still running at exit (one the program leaked) keeps its
// thread, and tearing it down from a static destructor would race with that thread.
struct HandleTable {
    std::mutex mutex;
    uintptr_t last_id = 0;
    std::map<uintptr_t, std::shared_ptr<RtspServer>> servers;
    std::map<uintptr_t, SessionEntry> sessions;
};

HandleTable &table()
{
    // The local static is initialized once even when several threads call table() first at the
    // same time.
    static auto *handles = new HandleTable();
    return *handles;
}

uintptr_t id_of(const void *handle)
{
    return reinterpret_cast<uintptr_t>(handle);
}

// Ids step by 16 so that a handle never looks like a small integer or a null pointer.
uintptr_t next_id(HandleTable &handles)
{
    // last_id starts at 0 and is bumped before use, so the first id is 16.
    handles.last_id += 16;
    return handles.last_id;
}

} // namespace

rtsp_demo_handle handles_add_server(std::shared_ptr<RtspServer> server)
{
    HandleTable &handles = table();
    std::lock_guard<std::mutex> lock(handles.mutex);
    uintptr_t id = next_id(handles);
    handles.servers[id] = std::move(server);
    return reinterpret_cast<rtsp_demo_handle>(id);
}

std::shared_ptr<RtspServer> handles_server(rtsp_demo_handle handle)
{
    HandleTable &handles = table();
    std::lock_guard<std::mutex> lock(handles.mutex);
    auto it = handles.servers.find(id_of(handle));
    return it == handles.servers.end() ? nullptr : it->second;
}

std::shared_ptr<RtspServer> handles_take_server(rtsp_demo_handle handle,
                                                std::vector<std::shared_ptr<LiveSession>> *sessions)
{
    HandleTable &handles = table();
    std::lock_guard<std::mutex> lock(handles.mutex);
    auto it = handles.servers.find(id_of(handle));
    if (it == handles.servers.end())
        return nullptr;
    std::shared_ptr<RtspServer> server = std::move(it->second);
    handles.servers.erase(it);
    // The server's sessions are moved out to the caller and erased in the same locked pass, so
    // their handles already fail when the caller closes them after the lock is released.
    for (auto entry = handles.sessions.begin(); entry != handles.sessions.end();) {
        if (entry->second.owner == id_of(handle)) {
            sessions->push_back(std::move(entry->second.session));
            entry = handles.sessions.erase(entry);
        } else {
            ++entry;
        }
    }
    return server;
}

rtsp_session_handle handles_add_session(rtsp_demo_handle owner,
                                        std::shared_ptr<LiveSession> session)
{
    HandleTable &handles = table();
    std::lock_guard<std::mutex> lock(handles.mutex);
    // A linear scan that compares paths only within one owner, so two servers may each have a
    // session at the same path.
    for (const auto &entry : handles.sessions) {
        if (entry.second.owner == id_of(owner) && entry.second.session->path() == session->path())
            return nullptr;
    }
    uintptr_t id = next_id(handles);
    handles.sessions[id] = SessionEntry{id_of(owner), std::move(session)};
    return reinterpret_cast<rtsp_session_handle>(id);
}

std::shared_ptr<LiveSession> handles_session(rtsp_session_handle handle)
{
    HandleTable &handles = table();
    std::lock_guard<std::mutex> lock(handles.mutex);
    auto it = handles.sessions.find(id_of(handle));
    return it == handles.sessions.end() ? nullptr : it->second.session;
}

std::shared_ptr<LiveSession> handles_take_session(rtsp_session_handle handle)
{
    HandleTable &handles = table();
    std::lock_guard<std::mutex> lock(handles.mutex);
    auto it = handles.sessions.find(id_of(handle));
    if (it == handles.sessions.end())
        return nullptr;
    std::shared_ptr<LiveSession> session = std::move(it->second.session);
    handles.sessions.erase(it);
    return session;
}

int handles_count()
{
    HandleTable &handles = table();
    std::lock_guard<std::mutex> lock(handles.mutex);
    // Both kinds count, so the result is 0 only when every handle has been taken back.
    return static_cast<int>(handles.servers.size() + handles.sessions.size());
}
