#pragma once
// What a client that joins late starts with: every frame since the last key frame, as
// the packets every client got, so that it decodes its first picture at once instead
// of waiting for the next key frame (up to a whole GOP); and the stream's latest
// parameter sets, which its description names. Not thread-safe: the session guards it.

#include "rtp_frame.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class GopCache {
  public:
    // A GOP longer than this is not kept: clients that join then wait for the next
    // key frame.
    static constexpr size_t kMaxFrames = 600;
    static constexpr size_t kMaxBytes = 32u << 20;

    // The latest SPS and PPS (Annex-B).
    void set_parameter_sets(std::vector<uint8_t> sets) { parameter_sets_ = std::move(sets); }
    const std::vector<uint8_t> &parameter_sets() const { return parameter_sets_; }

    // Takes the frame just sent: a key frame starts the cache anew.
    void add(const SharedFrame &frame);

    // Whether a key frame is held: a new client can start at once.
    bool has_key_frame() const { return !frames_.empty(); }
    size_t frame_count() const { return frames_.size(); }
    // The key frame first, then the frames after it.
    const std::vector<SharedFrame> &frames() const { return frames_; }

    void clear();

  private:
    std::vector<uint8_t> parameter_sets_;
    std::vector<SharedFrame> frames_;
    size_t bytes_ = 0;
};
