#pragma once
// One session of a server: the path clients ask for and the H.264 stream pushed into
// it. Each access unit is turned into RTP packets once, here, on the sender's thread,
// kept in the GOP cache when a late joiner needs it, and handed to the server thread,
// which sends the same packets to every client that plays the session.
//
// Threads: set_video, sync, send and close come from the library's callers; the server
// thread reads the start point, the description and the counters. The session mutex
// guards the codec, the time pair, the packetizer and the cache; it is never held
// while waiting for the server thread.

#include "gop_cache.h"
#include "rtp_frame.h"
#include "rtsp_clock.h"
#include "rtsp_testing.h"

#include <atomic>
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
    // Makes the path known to the server's clients.
    void open();
    // Disconnects the clients, leaves the path and takes no more frames. Safe to call
    // again.
    void close();

    // For the server thread.
    struct StartPoint {
        std::vector<SharedFrame> frames; // from the last key frame; empty: wait for one
        uint64_t next_serial = 0;        // the first frame not in `frames`
        uint16_t next_seq = 0;           // its first sequence number
        uint32_t rtp_time = 0;           // the RTP time of now
    };
    StartPoint start_point();
    // Whether a DESCRIBE can be answered: the first key frame has come.
    bool describable();
    std::vector<uint8_t> parameter_sets();
    uint32_t ssrc() const { return ssrc_; }
    // The NTP time of now through the session's pair, and its RTP time.
    void now(uint64_t *ntp, uint32_t *rtp_time);
    void count_delivery(bool sent) { (sent ? frames_sent_ : frames_dropped_).fetch_add(1); }
    void count_waiting_describe(int change) { describes_waiting_.fetch_add(change); }
    void count_feed(int change) { feeds_.fetch_add(change); }

    rtsp_test_session_stats stats();

  private:
    LiveSession(std::shared_ptr<RtspServer> server, std::string path, uint32_t ssrc,
                uint16_t first_seq);

    const std::string path_;
    const uint32_t ssrc_;

    std::mutex mutex_;
    std::shared_ptr<RtspServer> server_; // until close()
    bool video_set_ = false;
    bool describable_ = false;
    bool closed_ = false;
    TimePair pair_;
    RtpPacketizer packetizer_;
    GopCache cache_;
    uint64_t frames_taken_ = 0;

    std::atomic<uint64_t> frames_sent_{0};
    std::atomic<uint64_t> frames_dropped_{0};
    std::atomic<int> describes_waiting_{0};
    std::atomic<int> feeds_{0};
};
