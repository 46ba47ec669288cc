/*
 * Turns each pushed access unit into one shared packetized frame, keeps it in the GOP cache and
 * hands it to the server. set_video must succeed before send accepts frames; open registers the
 * session with its server and close detaches it, after which both refuse. One mutex guards the
 * cache, time pair, packetizer and counters; the remaining statistics are atomics.
 */
#include "live_session.h"

#include "rtsp_demo.h"
#include "rtsp_server.h"

#include <random>
#include <utility>

namespace {

uint32_t random_word()
{
    // One generator shared by all sessions, seeded once; the mutex serializes draws from sessions
    // created on different threads.
    static std::mutex mutex;
    static std::mt19937 random{std::random_device{}()};
    std::lock_guard<std::mutex> lock(mutex);
    return random();
}

} // namespace

std::shared_ptr<LiveSession> LiveSession::create(std::shared_ptr<RtspServer> server,
                                                 std::string path)
{
    // Two independent draws: a full word for the SSRC and the low 16 bits of another for the first
    // RTP sequence number.
    return std::shared_ptr<LiveSession>(new LiveSession(
        std::move(server), std::move(path), random_word(), static_cast<uint16_t>(random_word())));
}

LiveSession::LiveSession(std::shared_ptr<RtspServer> server, std::string path, uint32_t ssrc,
                         uint16_t first_seq)
    : path_(std::move(path)), ssrc_(ssrc), server_(std::move(server)), pair_(time_pair_now()),
      packetizer_(ssrc, first_seq)
{}

LiveSession::~LiveSession() = default;

int LiveSession::set_video(int codec_id, const uint8_t *codec_data, int data_len)
{
    if (codec_id != RTSP_CODEC_H264)
        return -1;
    std::vector<uint8_t> sets;
    // Codec data is parsed before taking the lock; data holding no SPS or PPS is refused, while
    // null or zero length keeps whatever sets are cached.
    if (codec_data != nullptr && data_len > 0) {
        sets = h264_parameter_sets(codec_data, static_cast<size_t>(data_len));
        if (sets.empty())
            return -1;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_)
        return -1;
    if (!sets.empty())
        cache_.set_parameter_sets(std::move(sets));
    video_set_ = true;
    return 0;
}

void LiveSession::sync(const TimePair &pair)
{
    std::lock_guard<std::mutex> lock(mutex_);
    pair_ = pair;
}

int LiveSession::send(const uint8_t *data, size_t len, uint64_t ts_us)
{
    std::vector<NalUnit> nals = h264_nal_units(data, len);
    if (nals.empty())
        return -1;
    AccessUnitFacts facts = h264_scan(data, len);
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_ || !video_set_)
        return -1;
    // Only a unit bringing both SPS and PPS replaces the cached sets; one alone is still sent but
    // not kept.
    if (facts.has_sps && facts.has_pps)
        cache_.set_parameter_sets(h264_parameter_sets(data, len));
    const std::vector<uint8_t> &sets = cache_.parameter_sets();
    // A key frame that came without its parameter sets gets them in front, so every
    // client can start there; without any known sets nobody can.
    std::vector<NalUnit> units;
    if (facts.has_idr && !(facts.has_sps && facts.has_pps))
        units = h264_nal_units(sets.data(), sets.size());
    units.insert(units.end(), nals.begin(), nals.end());
    // With no sets known an IDR is sent but not marked key, so the cache does not restart at it
    // and the session stays undescribable.
    const bool key = facts.has_idr && !sets.empty();
    // The serial is frames_taken_ before the increment, so accepted units are numbered from 0
    // without gaps.
    SharedFrame frame =
        packetizer_.packetize(units, rtp_time_of(ntp_at(pair_, ts_us)), key, frames_taken_++);
    cache_.add(frame);
    if (key && !describable_) {
        describable_ = true;
    }
    // Handed over under the session mutex, so that the server sees frames in the
    // order of their serial numbers.
    server_->take_frame(this, frame);
    return 0;
}

void LiveSession::open()
{
    std::shared_ptr<RtspServer> server;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        server = server_;
    }
    // server_ is null after close, so opening a closed session does nothing.
    if (server != nullptr)
        server->add_stream(shared_from_this());
}

void LiveSession::close()
{
    std::shared_ptr<RtspServer> server;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_)
            return;
        closed_ = true;
        server = std::move(server_);
        cache_.clear();
    }
    // Called outside the mutex; moving server_ out makes a second close return early.
    server->remove_stream(this);
}

LiveSession::StartPoint LiveSession::start_point()
{
    uint64_t ntp_now = 0;
    StartPoint start;
    // The clock is read before the lock; frames, next serial and next sequence are then copied
    // under one lock, so they match what send hands the server next.
    now(&ntp_now, &start.rtp_time);
    std::lock_guard<std::mutex> lock(mutex_);
    start.frames = cache_.frames();
    start.next_serial = frames_taken_;
    start.next_seq = packetizer_.next_seq();
    return start;
}

bool LiveSession::describable()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return describable_;
}

std::vector<uint8_t> LiveSession::parameter_sets()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return cache_.parameter_sets();
}

void LiveSession::now(uint64_t *ntp, uint32_t *rtp_time)
{
    uint64_t rel = rtsp_get_reltime();
    std::lock_guard<std::mutex> lock(mutex_);
    *ntp = ntp_at(pair_, rel);
    *rtp_time = rtp_time_of(*ntp);
}

rtsp_test_session_stats LiveSession::stats()
{
    // Locked counters and atomics are read separately, so the figures need not come from one
    // instant.
    rtsp_test_session_stats stats{};
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stats.cached_frames = static_cast<int>(cache_.frame_count());
        stats.frames_taken = frames_taken_;
    }
    stats.feeds = feeds_.load();
    stats.frames_sent = frames_sent_.load();
    stats.frames_dropped = frames_dropped_.load();
    stats.describes_waiting = describes_waiting_.load();
    return stats;
}
