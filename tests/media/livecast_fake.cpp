/*
 * Stands in for the livecast functions. init and deinit flip an up flag and count calls. Each send
 * made while up records a copy of its bytes and timestamp. The fake_livecast_* queries read that
 * state under one mutex. A single condition variable wakes waiters on a new packet, a gate change
 * or a send blocking, so tests can wait for a packet count or hold a sender at a closed gate.
 * handle_pipe does nothing.
 */
#include "livecast_fake.h"

#include "livecast.h"
#include "test_wait.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// Guards every g_ variable below; each reader and writer takes it.
std::mutex g_mutex;
std::condition_variable g_cv;
bool g_up = false;
int g_inits = 0;
int g_deinits = 0;
std::vector<FakePacket> g_packets;
bool g_gate_open = true;
bool g_blocked = false;

constexpr auto kWait = test_wait::kDeadline;

} // namespace

void livecast_init(void)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_up = true;
    ++g_inits;
}

void livecast_deinit(void)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_up = false;
    ++g_deinits;
}

void livecast_send_live0(const uint8_t *data, int len, uint64_t pts)
{
    std::unique_lock<std::mutex> lock(g_mutex);
    // While not up, a send is dropped without being recorded.
    if (!g_up)
        return;
    // The bytes are copied, so the caller may reuse its buffer once the call returns.
    g_packets.push_back(FakePacket{std::vector<uint8_t>(data, data + len), pts});
    g_cv.notify_all();
    // Set only while the gate is closed, after recording, and announced so
    // fake_livecast_wait_blocked wakes.
    g_blocked = !g_gate_open;
    g_cv.notify_all();
    // Held here until fake_livecast_gate(true) or a reset opens the gate.
    g_cv.wait(lock, [] { return g_gate_open; });
    g_blocked = false;
}

void handle_pipe(int) {}

void fake_livecast_reset()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_up = false;
    g_inits = g_deinits = 0;
    g_packets.clear();
    // Reopening the gate lets a send blocked at it return.
    g_gate_open = true;
    g_cv.notify_all();
}

bool fake_livecast_up()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_up;
}

int fake_livecast_inits()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_inits;
}

int fake_livecast_deinits()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_deinits;
}

std::vector<FakePacket> fake_livecast_packets()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_packets;
}

size_t fake_livecast_count()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_packets.size();
}

bool fake_livecast_wait(size_t count)
{
    std::unique_lock<std::mutex> lock(g_mutex);
    // Returns the predicate's last value: true once enough packets exist, false if the deadline
    // passes first.
    return g_cv.wait_for(lock, kWait, [count] { return g_packets.size() >= count; });
}

void fake_livecast_gate(bool open)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_gate_open = open;
    g_cv.notify_all();
}

bool fake_livecast_wait_blocked()
{
    std::unique_lock<std::mutex> lock(g_mutex);
    return g_cv.wait_for(lock, kWait, [] { return g_blocked; });
}
