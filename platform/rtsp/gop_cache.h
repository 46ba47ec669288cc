#pragma once
// What a client that joins late starts with: the latest parameter sets and every
// frame since the last key frame, so that it decodes its first picture at once
// instead of waiting for the next key frame (up to a whole GOP). Not thread-safe: the
// session guards it.

#include "buffer_ref.h"
#include "h264_units.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class GopCache {
  public:
    // A GOP longer than this is not kept: clients that join then wait for the next
    // key frame.
    static constexpr size_t kMaxFrames = 600;
    static constexpr size_t kMaxBytes = 32u << 20;

    // Parameter sets that stand in until the stream brings its own.
    void set_parameter_sets(std::vector<uint8_t> sets);

    // Takes the frame just sent; `data` and `facts` describe its bytes.
    void add(const BufferRef &frame, const AccessUnitFacts &facts, const uint8_t *data, size_t len);

    // Whether a key frame (with parameter sets before it) is held.
    bool has_key_frame() const { return !frames_.empty(); }
    size_t frame_count() const { return frames_.size(); }

    // The frames a new client starts with: the key frame first, carrying the parameter
    // sets, then the frames after it; when no key frame is held, the parameter sets
    // alone (they let the client's pipeline learn the stream's format at once).
    std::vector<BufferRef> start_frames() const;

    void clear();

  private:
    BufferRef key_frame_with_sets(const BufferRef &frame, const AccessUnitFacts &facts,
                                  const uint8_t *data, size_t len) const;

    std::vector<uint8_t> parameter_sets_;
    std::vector<BufferRef> frames_;
    size_t bytes_ = 0;
    GstClockTime last_pts_ = 0;
};
