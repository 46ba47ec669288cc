// Capture of one camera-input channel: buffers, queue and the sensor's frame clock.

#include "vi_capture.h"

#include "bind.h"
#include "mb_internal.h"
#include "mpi_errno.h"
#include "mpi_media_testing.h"
#include "sysroot.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSensorFps = 30;

// Capture threads alive, for the test interface.
std::atomic<int> g_running_captures{0};

// The sensor's frame clock: tick n falls n thirtieths of a second after the first. A
// frame is stamped with the time of its tick, the moment the sensor would have exposed
// it, however late the thread gets to drawing it: stamps stay exactly whole ticks
// apart, which players and the encoder's rate control take for the frame rate.
class FrameClock {
  public:
    explicit FrameClock(Clock::time_point start)
        : start_us_(std::chrono::duration_cast<std::chrono::microseconds>(start.time_since_epoch()))
    {}

    Clock::time_point due(RK_U64 tick) const
    {
        return Clock::time_point(start_us_) + std::chrono::nanoseconds(static_cast<std::int64_t>(
                                                  tick * kNsPerSecond / kSensorFps));
    }

    // Microseconds of the monotonic clock, as frames carry them.
    RK_U64 stamp_us(RK_U64 tick) const
    {
        return static_cast<RK_U64>(start_us_.count()) + tick * kUsPerSecond / kSensorFps;
    }

    // The last tick due at `now`.
    RK_U64 tick_at(Clock::time_point now) const
    {
        const auto since = now - Clock::time_point(start_us_);
        return static_cast<RK_U64>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() * kSensorFps /
            static_cast<std::int64_t>(kNsPerSecond));
    }

  private:
    static constexpr RK_U64 kUsPerSecond = 1000000;
    static constexpr RK_U64 kNsPerSecond = 1000000000;
    const std::chrono::microseconds start_us_;
};

std::string save_path(const VI_SAVE_FILE_INFO_S &info)
{
    std::string dir(info.aFilePath, strnlen(info.aFilePath, sizeof(info.aFilePath)));
    std::string name(info.aFileName, strnlen(info.aFileName, sizeof(info.aFileName)));
    if (!dir.empty() && dir.back() != '/')
        dir.push_back('/');
    return sysroot_path((dir + name).c_str());
}

} // namespace

ViCapture::ViCapture(int sensor, const MPP_CHN_S &self, const VI_CHN_ATTR_S &attr)
    : sensor_(sensor), self_(self), width_(attr.stSize.u32Width), height_(attr.stSize.u32Height)
{}

std::shared_ptr<ViCapture> ViCapture::start(int sensor, const MPP_CHN_S &self,
                                            const VI_CHN_ATTR_S &attr, RK_S32 *code)
{
    std::shared_ptr<ViCapture> capture(new ViCapture(sensor, self, attr));
    capture->slots_.resize(attr.stIspOpt.u32BufCount);
    for (Slot &slot : capture->slots_) {
        slot.blk = mb_block_create(capture->frame_bytes());
        size_t size = 0;
        if (slot.blk != nullptr)
            slot.addr = static_cast<RK_U8 *>(mb_block_addr(slot.blk, &size));
        if (slot.addr == nullptr) {
            *code = RK_ERR_MAKE(RK_ID_VI, RK_ERR_NOMEM);
            capture->stop();
            return nullptr;
        }
    }
    capture->y4m_ = sensor_y4m_open(sensor);
    if (!capture->y4m_)
        capture->pattern_ = sensor_pattern_get(sensor, capture->width_, capture->height_);
    ++g_running_captures; // counted from here, so the count is exact once enable returns
    capture->thread_ = std::thread(&ViCapture::run, capture.get());
    return capture;
}

ViCapture::~ViCapture()
{
    for (MB_BLK blk : stop())
        mb_block_release(blk);
}

size_t ViCapture::frame_bytes() const
{
    return static_cast<size_t>(width_) * height_ * 3 / 2;
}

std::vector<MB_BLK> ViCapture::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopped_ = true;
    }
    tick_cv_.notify_all();
    frame_cv_.notify_all();
    if (thread_.joinable())
        thread_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<MB_BLK> held;
    for (Slot &slot : slots_) {
        if (slot.state == SlotState::Held)
            held.push_back(slot.blk);
        else if (slot.blk != nullptr)
            mb_block_release(slot.blk);
    }
    slots_.clear();
    queue_.clear();
    close_save_locked();
    return held;
}

int mpi_test_vi_captures_running(void)
{
    return g_running_captures.load();
}

void ViCapture::run()
{
    run_frames();
    --g_running_captures;
}

void ViCapture::run_frames()
{
    std::unique_lock<std::mutex> lock(mutex_);
    RK_U32 seq = 0;
    const FrameClock clock(Clock::now());
    for (RK_U64 tick = 0;; ++tick) {
        if (tick_cv_.wait_until(lock, clock.due(tick), [this] { return stopped_; }))
            return;
        const Clock::time_point now = Clock::now();
        if (now - clock.due(tick) > std::chrono::seconds(1))
            tick = clock.tick_at(now); // the process stood still (debugger): no burst of frames
        if (frozen_) {
            ++input_lost_;
            continue;
        }
        const int index = take_slot_locked();
        if (index < 0) {
            ++vb_fail_;
            continue;
        }
        Slot &slot = slots_[index];
        slot.state = SlotState::Filling;
        // Filling takes the longest; no one else touches a slot in this state.
        lock.unlock();
        fill(slot, seq);
        lock.lock();
        if (frozen_) {
            // Frozen while this frame was being filled: once the freeze call has
            // returned, nothing new may reach the queue.
            slot.state = SlotState::Free;
            ++input_lost_;
            continue;
        }
        slot.seq = seq++;
        slot.pts = clock.stamp_us(tick);
        // Bound channels get the frame before the user can take it. Only this thread
        // reuses a slot, so the buffer stays as it is while the lock is let go.
        if (bind_has_dest(self_)) {
            lock.unlock();
            bind_deliver(self_, describe(slot));
            lock.lock();
            if (stopped_)
                return;
        }
        slot.state = SlotState::Queued;
        last_seq_ = slot.seq;
        queue_.push_back(static_cast<size_t>(index));
        save_frame_locked(slot);
        frame_cv_.notify_all();
    }
}

int ViCapture::take_slot_locked()
{
    for (size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].state == SlotState::Free)
            return static_cast<int>(i);
    if (queue_.empty())
        return -1;
    const size_t oldest = queue_.front();
    queue_.pop_front();
    ++output_lost_;
    return static_cast<int>(oldest);
}

void ViCapture::fill(Slot &slot, RK_U32 seq)
{
    if (y4m_ && y4m_->next_frame(slot.addr, width_, height_)) {
        slot.paint = SensorPaint{};
        return;
    }
    if (!pattern_)
        pattern_ = sensor_pattern_get(sensor_, width_, height_); // the file failed: fall back
    sensor_pattern_fill(*pattern_, seq, slot.addr, &slot.paint);
}

RK_S32 ViCapture::get_frame(VIDEO_FRAME_INFO_S *frame, RK_S32 milli_sec)
{
    std::unique_lock<std::mutex> lock(mutex_);
    auto ready = [this] { return stopped_ || !queue_.empty(); };
    if (milli_sec < 0)
        frame_cv_.wait(lock, ready);
    else
        frame_cv_.wait_for(lock, std::chrono::milliseconds(milli_sec), ready);
    if (stopped_)
        return RK_ERR_MAKE(RK_ID_VI, RK_ERR_NOT_PERM);
    if (queue_.empty())
        return RK_ERR_MAKE(RK_ID_VI, RK_ERR_BUF_EMPTY);
    Slot &slot = slots_[queue_.front()];
    queue_.pop_front();
    slot.state = SlotState::Held;
    *frame = describe(slot);
    return RK_SUCCESS;
}

VIDEO_FRAME_INFO_S ViCapture::describe(const Slot &slot) const
{
    VIDEO_FRAME_INFO_S frame{};
    VIDEO_FRAME_S &out = frame.stVFrame;
    out.pMbBlk = slot.blk;
    out.u32Width = width_;
    out.u32Height = height_;
    out.u32VirWidth = width_;
    out.u32VirHeight = height_;
    out.enPixelFormat = RK_FMT_YUV420SP;
    out.enCompressMode = COMPRESS_MODE_NONE;
    out.u32TimeRef = slot.seq;
    out.u64PTS = slot.pts;
    return frame;
}

bool ViCapture::release_frame(MB_BLK blk)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (Slot &slot : slots_) {
        if (slot.blk == blk && slot.state == SlotState::Held) {
            slot.state = SlotState::Free;
            return true;
        }
    }
    return false;
}

void ViCapture::set_freeze(bool freeze)
{
    std::lock_guard<std::mutex> lock(mutex_);
    frozen_ = freeze;
}

RK_S32 ViCapture::save_file(const VI_SAVE_FILE_INFO_S &info)
{
    std::lock_guard<std::mutex> lock(mutex_);
    close_save_locked();
    if (!info.bCfg)
        return RK_SUCCESS;
    save_ = std::fopen(save_path(info).c_str(), "wb");
    if (save_ == nullptr)
        return RK_ERR_MAKE(RK_ID_VI, RK_ERR_ILLEGAL_PARAM);
    save_left_ = info.u32FileSize == 0 ? std::numeric_limits<RK_U64>::max() : info.u32FileSize;
    // At least one whole frame, even when the size asked for is smaller.
    if (save_left_ < frame_bytes())
        save_left_ = frame_bytes();
    return RK_SUCCESS;
}

void ViCapture::save_frame_locked(const Slot &slot)
{
    if (save_ == nullptr)
        return;
    const size_t bytes = frame_bytes();
    if (std::fwrite(slot.addr, 1, bytes, save_) != bytes)
        save_left_ = 0; // disk full or gone: stop rather than write broken frames
    else
        save_left_ -= bytes;
    if (save_left_ < bytes)
        close_save_locked();
}

void ViCapture::close_save_locked()
{
    if (save_ != nullptr)
        std::fclose(save_);
    save_ = nullptr;
}

int ViCapture::frames_out()
{
    std::lock_guard<std::mutex> lock(mutex_);
    int out = 0;
    for (const Slot &slot : slots_)
        out += slot.state == SlotState::Queued || slot.state == SlotState::Held;
    return out;
}

void ViCapture::status(VI_CHN_STATUS_S *status)
{
    std::lock_guard<std::mutex> lock(mutex_);
    status->bEnable = stopped_ ? RK_FALSE : RK_TRUE;
    status->u32FrameRate = frozen_ ? 0 : kSensorFps;
    status->u32CurFrameID = last_seq_;
    status->u32InputLostFrame = input_lost_;
    status->u32OutputLostFrame = output_lost_;
    status->u32VbFail = vb_fail_;
    status->stSize = SIZE_S{width_, height_};
}
