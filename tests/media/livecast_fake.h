#pragma once
// A recording RTSP session in place of livecast, for the encoder and pipe tests: what
// was sent, whether the server is up, and a gate that holds a send until opened.

#include <cstddef>
#include <cstdint>
#include <vector>

struct FakePacket {
    std::vector<uint8_t> bytes;
    uint64_t pts;
};

void fake_livecast_reset();
bool fake_livecast_up();
int fake_livecast_inits();
int fake_livecast_deinits();
std::vector<FakePacket> fake_livecast_packets();
size_t fake_livecast_count();

// Waits (up to test_wait's deadline) until at least `count` packets were sent; false if they were
// not.
bool fake_livecast_wait(size_t count);

// While closed, a send blocks after recording its packet, until the gate opens.
void fake_livecast_gate(bool open);
// Waits (up to test_wait's deadline) until a send is blocked at the closed gate.
bool fake_livecast_wait_blocked();
