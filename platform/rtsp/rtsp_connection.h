#pragma once
// A client as the server thread sees it: its RTSP connection and the RTSP session it
// set up there (one per stream), with what waits to go out to it.

#include "live_session.h"
#include "output_queue.h"
#include "rtsp_message.h"

#include <netinet/in.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct ClientSession {
    std::string id;
    std::shared_ptr<LiveSession> stream;
    bool interleaved = false;
    uint8_t channel = 0;  // interleaved: RTP's channel, RTCP's is the next
    sockaddr_in rtp_to{}; // UDP: where RTP and RTCP go
    sockaddr_in rtcp_to{};
    OutputQueue datagrams; // UDP: frames waiting to be sent
    bool playing = false;
    bool waiting_for_key = true;
    uint64_t next_serial = 0; // frames before this one the client got from the cache
    uint16_t seq_shift = 0;   // packets of the frames it lost: it sees no gap
    uint64_t heard_us = 0;    // the client last said anything
    uint64_t next_report_us = 0;
    uint32_t packets_sent = 0;
    uint32_t octets_sent = 0;
};

// A DESCRIBE that waits for the stream's first key frame.
struct HeldDescribe {
    RtspRequest request;
    std::shared_ptr<LiveSession> stream;
    uint64_t give_up_us = 0;
};

struct Connection {
    uint64_t id = 0;
    int fd = -1;
    sockaddr_in peer{};
    std::string local_address; // the address the client reached, dotted
    std::string input;
    OutputQueue output;
    bool wants_output = false;    // the socket took not all that waits
    uint32_t events = 0;          // what the epoll set watches for
    bool broken = false;          // to be closed by the loop
    uint64_t linger_until_us = 0; // refused: closed at this time
    size_t linger_bytes = 0;      // read and dropped since the refusal
    uint64_t opened_us = 0;
    uint64_t heard_us = 0;  // last data from the client
    bool requested = false; // a whole request came
    std::vector<std::unique_ptr<ClientSession>> sessions;
    std::unique_ptr<HeldDescribe> held;
};
