#pragma once
// The entrance of one client's streaming pipeline: the appsrc that the session pushes
// frames into. A client that reads too slowly backs its pipeline up into this queue;
// once too much waits there, the feed skips frames until the queue has drained and a
// key frame comes, so the client loses whole frames, never the stream's consistency,
// and its queue stays bounded. Not thread-safe: the session guards its feeds.

#include "buffer_ref.h"

#include <gst/app/gstappsrc.h>
#include <gst/rtsp-server/rtsp-server.h>

#include <vector>

class StreamFeed {
  public:
    // Frames (and bytes) waiting in a client's queue beyond which it counts as lagging:
    // several seconds of a live stream, more than a whole cached GOP at its start.
    static constexpr guint64 kMaxQueuedFrames = 150;
    static constexpr guint64 kMaxQueuedBytes = 8u << 20;

    StreamFeed() = default; // no pipeline
    // Takes a reference to both.
    StreamFeed(GstRTSPMedia *media, GstAppSrc *src);
    StreamFeed(StreamFeed &&other) noexcept;
    StreamFeed &operator=(StreamFeed &&other) noexcept;
    StreamFeed(const StreamFeed &) = delete;
    StreamFeed &operator=(const StreamFeed &) = delete;
    ~StreamFeed();

    GstRTSPMedia *media() const { return media_; }

    // The frames a new client starts with; the feed then waits for a key frame unless
    // they begin with one.
    void start_with(const std::vector<BufferRef> &frames, bool starts_at_key_frame);
    // Hands the frame on unless the client lags or waits for a key frame; true when
    // handed on.
    bool offer(const BufferRef &frame, bool key_frame);
    // No more frames: the client's stream ends.
    void end();

  private:
    bool lagging() const;
    void release();

    GstRTSPMedia *media_ = nullptr;
    GstAppSrc *src_ = nullptr;
    bool waiting_for_key_ = true;
};
