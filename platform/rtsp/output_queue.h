#pragma once
// What waits to go out to one client: answers and interleaved RTCP (bytes of its own)
// and frames (references to the shared packets), in order. Written without blocking:
// what the socket does not take now stays queued, down to the byte, for the next
// try. Not thread-safe: the server thread owns it.

#include "rtp_frame.h"

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

enum class Drained {
    kEmpty,   // everything went out
    kBlocked, // the socket takes no more now
    kFailed,  // the connection is broken
};

class OutputQueue {
  public:
    void push_bytes(std::string bytes);
    // `channel`: the interleaved channel its packets go on over a stream socket;
    // `seq_shift`: how far this client's sequence numbers are behind the shared ones
    // (the packets of the frames it lost), so that it sees no gap.
    void push_frame(const SharedFrame &frame, uint8_t channel = 0, uint16_t seq_shift = 0);

    bool empty() const { return items_.empty(); }
    // Frames (and their bytes) queued and not wholly sent: how far the client lags.
    size_t frames() const { return frames_; }
    size_t frame_bytes() const { return frame_bytes_; }
    size_t text_bytes() const { return text_bytes_; }

    // Over a stream socket: bytes as they are, each packet behind the interleaved
    // header "$", its channel, its length.
    Drained write_stream(int fd);
    // Packets as datagrams to `to` through `fd`, at most `budget` bytes of them;
    // bytes items are not expected here.
    Drained send_datagrams(int fd, const sockaddr_in &to, size_t budget);

    void clear();

  private:
    struct Item {
        SharedFrame frame; // null: `bytes`
        std::string bytes;
        uint8_t channel = 0;
        uint16_t seq_shift = 0;
        size_t packet = 0; // the frame's next packet
        size_t offset = 0; // bytes of the item (or of that packet, header included) sent
    };
    void pop_front();
    // Moves the queue on by `sent` bytes written to a stream socket.
    void advance_stream(size_t sent);

    std::deque<Item> items_;
    size_t frames_ = 0;
    size_t frame_bytes_ = 0;
    size_t text_bytes_ = 0;
};
