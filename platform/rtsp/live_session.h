#pragma once
// One session of a server: the path clients ask for, the H.264 stream pushed into it
// and one streaming pipeline per client (GStreamer media, not shared), each fed from
// the sender's thread through its own queue, so that no client waits for another.
//
// Threads: set_video, sync, send and close come from the library's callers;
// GStreamer's client thread builds a client's pipeline, and one of GStreamer's threads
// reports its end; a client's DESCRIBE may wait on the client thread for the first
// key frame. The session mutex guards the codec, the time pair, the cache, the
// feeds and the counters; it is never held while waiting for the server thread.

#include "gop_cache.h"
#include "rtsp_clock.h"
#include "rtsp_testing.h"
#include "stream_feed.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class RtspServer;

class LiveSession : public std::enable_shared_from_this<LiveSession> {
  public:
    static std::shared_ptr<LiveSession> create(std::shared_ptr<RtspServer> server,
                                               std::string path);
    ~LiveSession();
    LiveSession(const LiveSession &) = delete;
    LiveSession &operator=(const LiveSession &) = delete;

    const std::string &path() const { return path_; }

    // 0, or -1 when the codec is not H.264 or the codec data holds no parameter sets.
    int set_video(int codec_id, const uint8_t *codec_data, int data_len);
    void sync(const TimePair &pair);
    // 0 when taken; -1 without video, after close, or without a NAL unit in `data`.
    int send(const uint8_t *data, size_t len, uint64_t ts_us);
    // From now on a DESCRIBE of the path that comes before the first key frame waits
    // for it (DescribeGate).
    void open_to_describes();
    // Waits up to `wait` until a DESCRIBE can be answered: the path is served or the
    // session closed. False when the wait ran out.
    bool wait_until_describable(std::chrono::milliseconds wait);
    // Ends every client's stream, disconnects the clients and leaves the path. Safe to
    // call again.
    void close();

    rtsp_test_session_stats stats();

  private:
    LiveSession(std::shared_ptr<RtspServer> server, std::string path);
    static void on_media_configure(GstRTSPMediaFactory *factory, GstRTSPMedia *media,
                                   gpointer weak_self);
    static void on_media_unprepared(GstRTSPMedia *media, gpointer weak_self);
    void adopt_media(GstRTSPMedia *media);
    void drop_feed(GstRTSPMedia *media);
    void mount_locked();
    gpointer new_weak_self();

    const std::string path_;
    std::shared_ptr<RtspServer> server_; // until close()
    GstClock *clock_ = nullptr;
    GstRTSPMediaFactory *factory_ = nullptr;

    std::mutex mutex_;
    std::condition_variable describable_; // mounted_ or closed_ became true
    bool video_set_ = false;
    bool mounted_ = false;
    bool closed_ = false;
    TimePair pair_;
    GopCache cache_;
    std::vector<StreamFeed> feeds_;
    uint64_t frames_taken_ = 0;
    uint64_t frames_sent_ = 0;
    uint64_t frames_dropped_ = 0;
    int describes_waiting_ = 0;
};
