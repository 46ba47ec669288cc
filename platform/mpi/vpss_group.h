#pragma once
// One created processing group: its channels, the pictures waiting for it and, while it
// is started, the worker thread that makes every enabled channel's frame from each.
//
// Up to two pictures wait; SendFrame waits for room, a bound source's push makes room
// by dropping the oldest waiting picture. The worker takes the oldest, lets it through the group's
// and each channel's frame-rate control, makes the channels' pictures, hands each to the
// destinations bound to its channel and then queues it (vpss_queue.h).
//
// Locks: mutex_ guards everything but the worker's scratch memory. The worker lets it
// go while it makes pictures and delivers them, so a push into any group (this one
// included) never waits on a delivery. Control operations (start, stop, channel
// set-up, close) are serialised by the caller; stop joins the worker.

#include "mpi_vpss.h"
#include "vpss_input.h"
#include "vpss_queue.h"
#include "vpss_rate.h"

#include <array>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using VpssHeldBlocks = std::array<std::vector<MB_BLK>, VPSS_MAX_CHN_NUM>;

class VpssGroup {
  public:
    VpssGroup(VPSS_GRP id, const VPSS_GRP_ATTR_S &attr) : id_(id), attr_(attr) {}
    // Stops the worker and frees every block the group still has, held ones included.
    ~VpssGroup();
    VpssGroup(const VpssGroup &) = delete;
    VpssGroup &operator=(const VpssGroup &) = delete;

    const VPSS_GRP_ATTR_S &attr() const { return attr_; }

    // RK_ERR_VPSS_NOT_PERM when already started, or not started.
    RK_S32 start();
    RK_S32 stop();
    bool started();

    // Channel ids are checked by the caller.
    RK_S32 set_chn_attr(VPSS_CHN chn, const VPSS_CHN_ATTR_S &attr);
    RK_S32 get_chn_attr(VPSS_CHN chn, VPSS_CHN_ATTR_S *attr);
    RK_S32 enable_chn(VPSS_CHN chn);
    // The frames the user holds become the caller's, in *held.
    RK_S32 disable_chn(VPSS_CHN chn, std::vector<MB_BLK> *held);
    // Disables every channel; the frames the user holds become the caller's.
    VpssHeldBlocks close();

    void keep_backup(bool keep);

    // A picture for the group, copied before these return.
    RK_S32 send(const VIDEO_FRAME_S &frame, RK_S32 milli_sec);
    void push(const VIDEO_FRAME_S &frame);

    RK_S32 get_frame(VPSS_CHN chn, VIDEO_FRAME_INFO_S *frame, RK_S32 milli_sec);
    // False when the user does not hold `blk` from this channel.
    bool release_frame(VPSS_CHN chn, MB_BLK blk);

  private:
    struct Channel {
        bool attr_set = false;
        VPSS_CHN_ATTR_S attr{};
        std::shared_ptr<VpssOutQueue> queue; // set while enabled
        VpssRateGate rate;
    };
    // One channel's picture, made by the worker without the lock.
    struct Job {
        VPSS_CHN chn;
        PictureShape shape;
        std::shared_ptr<VpssOutQueue> queue;
        VpssOutQueue::Buffer buf;
        VIDEO_FRAME_INFO_S frame;
    };

    void run();
    void run_pictures();
    void queue_input_locked(const Nv12View &picture, const VIDEO_FRAME_S &frame);
    std::vector<Job> take_jobs_locked(const VpssInput &in, RK_U32 chn_mask, bool rate_control);
    void make_frames(std::unique_lock<std::mutex> &lock, const VpssInput &in,
                     std::vector<Job> &jobs);
    void redo_from_backup(std::unique_lock<std::mutex> &lock);
    void retire_input_locked(std::unique_ptr<VpssInput> input);

    const VPSS_GRP id_;
    const VPSS_GRP_ATTR_S attr_;
    std::array<PictureScratch, VPSS_MAX_CHN_NUM> scratch_; // the worker's only

    std::mutex mutex_;
    std::condition_variable work_cv_;  // a picture waits, a channel wants the backup, or stop
    std::condition_variable room_cv_;  // a waiting picture was taken, or the group stopped
    std::condition_variable frame_cv_; // a frame was queued or released, or a channel was disabled
    bool started_ = false;
    bool stopping_ = false;
    Channel chns_[VPSS_MAX_CHN_NUM];
    VpssRateGate rate_;
    std::deque<std::unique_ptr<VpssInput>> pending_;
    std::vector<std::unique_ptr<VpssInput>> spare_; // copies to reuse
    bool keep_backup_ = false;
    std::shared_ptr<const VpssInput> backup_; // the last picture processed, when kept
    RK_U32 redo_mask_ = 0;                    // channels to serve from the backup
    std::thread worker_;
};
