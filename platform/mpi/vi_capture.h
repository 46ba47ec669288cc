#pragma once
// The capture of one enabled camera-input channel: its buffer blocks, its frame queue
// and the thread that fills them from the sensor at the sensor's rate.
//
// A buffer is free, being filled, queued (received, not yet taken) or held (taken by
// the user). A new frame goes into a free buffer, or else replaces the oldest queued
// frame; when the user holds every buffer the frame is lost. Every frame is also
// handed to the channels bound to this one, before it can be taken. Thread-safe.

#include "mpi_sys.h"
#include "mpi_vi.h"
#include "sensor_pattern.h"
#include "sensor_y4m.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class ViCapture {
  public:
    // Allocates the attribute's buffer count of blocks and starts the capture thread
    // of channel `self` from `sensor`. Null, with the code in *code, when the blocks
    // cannot be made.
    static std::shared_ptr<ViCapture> start(int sensor, const MPP_CHN_S &self,
                                            const VI_CHN_ATTR_S &attr, RK_S32 *code);
    ~ViCapture();
    ViCapture(const ViCapture &) = delete;
    ViCapture &operator=(const ViCapture &) = delete;

    // Stops the thread, wakes every waiting getter and frees the blocks that the user
    // does not hold; returns those the user holds (freed when given back).
    std::vector<MB_BLK> stop();

    // Takes the oldest queued frame within `milli_sec` (-1: no limit).
    RK_S32 get_frame(VIDEO_FRAME_INFO_S *frame, RK_S32 milli_sec);
    // False when `blk` is not a frame that the user holds.
    bool release_frame(MB_BLK blk);

    void set_freeze(bool freeze);
    RK_S32 save_file(const VI_SAVE_FILE_INFO_S &info);
    void status(VI_CHN_STATUS_S *status);
    // Frames queued for the user or held by it.
    int frames_out();

  private:
    enum class SlotState { Free, Filling, Queued, Held };
    struct Slot {
        MB_BLK blk = nullptr;
        RK_U8 *addr = nullptr;
        SlotState state = SlotState::Free;
        RK_U32 seq = 0;
        RK_U64 pts = 0;
        SensorPaint paint; // touched by the capture thread only
    };

    ViCapture(int sensor, const MPP_CHN_S &self, const VI_CHN_ATTR_S &attr);
    void run();
    void run_frames();
    int take_slot_locked();
    void fill(Slot &slot, RK_U32 seq);
    VIDEO_FRAME_INFO_S describe(const Slot &slot) const;
    void save_frame_locked(const Slot &slot);
    void close_save_locked();
    size_t frame_bytes() const;

    const int sensor_;
    const MPP_CHN_S self_;
    const RK_U32 width_;
    const RK_U32 height_;
    // Capture thread only, once the thread runs. The pattern is made when no Y4M file
    // feeds the sensor, or when the file fails.
    std::shared_ptr<const SensorPattern> pattern_;
    std::unique_ptr<Y4mSource> y4m_;

    std::mutex mutex_;                 // guards everything below
    std::condition_variable frame_cv_; // a frame was queued, or the capture stopped
    std::condition_variable tick_cv_;  // the capture stopped
    std::vector<Slot> slots_;
    std::deque<size_t> queue_; // queued slots, oldest first
    bool stopped_ = false;
    bool frozen_ = false;
    RK_U32 last_seq_ = 0;
    RK_U32 input_lost_ = 0;
    RK_U32 output_lost_ = 0;
    RK_U32 vb_fail_ = 0;
    FILE *save_ = nullptr;
    RK_U64 save_left_ = 0; // bytes that may still be written
    std::thread thread_;
};
