// A processing group: waiting pictures, channels and the worker thread.

#include "vpss_group.h"

#include "bind.h"
#include "mb_internal.h"
#include "mpi_vpss_testing.h"
#include "vpss_attr.h"

#include <atomic>
#include <chrono>

namespace {

// At most this many pictures wait: send blocks beyond it, push evicts the oldest, and spare_ keeps
// no more than this many copies.
constexpr size_t kInputDepth = 2;
// One bit per channel, so every channel's bit is set; with 4 channels this is 0b1111.
constexpr RK_U32 kAllChannels = (1u << VPSS_MAX_CHN_NUM) - 1;

// Worker threads alive and getters waiting, for the test interface.
std::atomic<int> g_running_workers{0};
// Atomic because test code reads them without any group's mutex.
std::atomic<int> g_waiting_getters{0};

PictureShape shape_of(const VPSS_CHN_ATTR_S &attr, const VpssInput &in)
{
    PictureShape shape{attr.u32Width, attr.u32Height, attr.enPixelFormat, attr.bMirror != RK_FALSE,
                       attr.bFlip != RK_FALSE};
    // Width 0 only comes with height 0 (see output_size_ok), so both sides are taken from the
    // input picture.
    if (shape.width == 0) {
        shape.width = static_cast<RK_U32>(in.width);
        shape.height = static_cast<RK_U32>(in.height);
    }
    return shape;
}

VIDEO_FRAME_INFO_S describe(const PictureShape &shape, MB_BLK blk, const VpssInput &in)
{
    VIDEO_FRAME_INFO_S frame{};
    VIDEO_FRAME_S &out = frame.stVFrame;
    out.pMbBlk = blk;
    out.u32Width = shape.width;
    out.u32Height = shape.height;
    // Output buffers are tight, with no row padding, so virtual sizes equal the real ones.
    out.u32VirWidth = shape.width;
    out.u32VirHeight = shape.height;
    out.enPixelFormat = shape.format;
    out.enCompressMode = COMPRESS_MODE_NONE;
    out.u32TimeRef = in.seq;
    out.u64PTS = in.pts;
    return frame;
}

// Waits on `cv` for `ready`, up to `milli_sec` ms (-1: no limit).
template <typename Ready>
void wait_for(std::condition_variable &cv, std::unique_lock<std::mutex> &lock, RK_S32 milli_sec,
              Ready ready)
{
    // A negative value waits forever; 0 makes wait_for test the predicate once and return.
    if (milli_sec < 0)
        cv.wait(lock, ready);
    else
        cv.wait_for(lock, std::chrono::milliseconds(milli_sec), ready);
}

} // namespace

int mpi_test_vpss_workers_running(void)
{
    return g_running_workers.load();
}

int mpi_test_vpss_getters_waiting(void)
{
    return g_waiting_getters.load();
}

VpssGroup::~VpssGroup()
{
    // Stopping first means the worker no longer touches the channels when close runs; NOT_PERM
    // from a group never started is ignored.
    stop();
    for (const std::vector<MB_BLK> &held : close())
        for (MB_BLK blk : held)
            mb_block_release(blk);
}

RK_S32 VpssGroup::start()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (started_)
        return RK_ERR_VPSS_NOT_PERM;
    started_ = true;
    // The group's rate gate restarts with each start.
    rate_ = VpssRateGate(attr_.stFrameRate);
    ++g_running_workers; // counted from here, so the count is exact once start returns
    worker_ = std::thread(&VpssGroup::run, this);
    return RK_SUCCESS;
}

RK_S32 VpssGroup::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!started_)
            return RK_ERR_VPSS_NOT_PERM;
        started_ = false; // refuses new pictures from here on
        // stopping_ only ends the worker's loop; it is cleared after the join, so a later start
        // begins clean.
        stopping_ = true;
    }
    // Senders woken on room_cv_ see started_ false and return NOT_PERM.
    work_cv_.notify_all();
    room_cv_.notify_all();
    // Joined without the lock, because the worker needs the mutex to leave its wait.
    worker_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = false;
    // Pictures still waiting are dropped outright, not recycled, and no channel is left to be
    // served from the backup.
    redo_mask_ = 0;
    pending_.clear();
    return RK_SUCCESS;
}

bool VpssGroup::started()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return started_;
}

RK_S32 VpssGroup::set_chn_attr(VPSS_CHN chn, const VPSS_CHN_ATTR_S &attr)
{
    // attr_ is const, so the check runs before taking the lock.
    const RK_S32 code = vpss_chn_attr_check(attr, attr_);
    if (code != RK_SUCCESS)
        return code;
    std::lock_guard<std::mutex> lock(mutex_);
    Channel &channel = chns_[chn];
    // Attributes cannot change while the channel is enabled; its queue was sized from them.
    if (channel.queue)
        return RK_ERR_VPSS_NOT_PERM;
    channel.attr = attr;
    channel.attr_set = true;
    return RK_SUCCESS;
}

RK_S32 VpssGroup::get_chn_attr(VPSS_CHN chn, VPSS_CHN_ATTR_S *attr)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!chns_[chn].attr_set)
        return RK_ERR_VPSS_NOT_CONFIG;
    *attr = chns_[chn].attr;
    return RK_SUCCESS;
}

RK_S32 VpssGroup::enable_chn(VPSS_CHN chn)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Channel &channel = chns_[chn];
    if (channel.queue)
        return RK_ERR_VPSS_EXIST;
    if (!channel.attr_set)
        return RK_ERR_VPSS_NOT_CONFIG;
    channel.queue =
        std::make_shared<VpssOutQueue>(channel.attr.u32FrameBufCnt, channel.attr.u32Depth);
    channel.rate = VpssRateGate(channel.attr.stFrameRate);
    // With a backup on a running group, the worker serves this channel at once instead of waiting
    // for the next picture.
    if (started_ && backup_) {
        redo_mask_ |= 1u << chn;
        work_cv_.notify_all();
    }
    return RK_SUCCESS;
}

RK_S32 VpssGroup::disable_chn(VPSS_CHN chn, std::vector<MB_BLK> *held)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Channel &channel = chns_[chn];
        if (!channel.queue)
            return RK_ERR_VPSS_NOT_PERM;
        *held = channel.queue->close();
        channel.queue.reset();
        // Keeps the worker from serving a channel that is gone.
        redo_mask_ &= ~(1u << chn);
    }
    frame_cv_.notify_all();
    return RK_SUCCESS;
}

VpssHeldBlocks VpssGroup::close()
{
    VpssHeldBlocks held;
    for (VPSS_CHN chn = 0; chn < VPSS_MAX_CHN_NUM; ++chn)
        disable_chn(chn, &held[chn]);
    return held;
}

void VpssGroup::keep_backup(bool keep)
{
    std::lock_guard<std::mutex> lock(mutex_);
    keep_backup_ = keep;
    // A redo in progress holds its own pointer, so resetting here does not free the picture under
    // it.
    if (!keep)
        backup_.reset();
}

RK_S32 VpssGroup::send(const VIDEO_FRAME_S &frame, RK_S32 milli_sec)
{
    Nv12View picture{};
    const RK_S32 code = vpss_input_check(frame, attr_, &picture);
    if (code != RK_SUCCESS)
        return code;
    std::unique_lock<std::mutex> lock(mutex_);
    // Wakes on stop as well as on room, so a waiting sender never outlives the group's start.
    wait_for(room_cv_, lock, milli_sec,
             [this] { return !started_ || pending_.size() < kInputDepth; });
    if (!started_)
        return RK_ERR_VPSS_NOT_PERM;
    // Still full after the wait: with milli_sec 0 and two pictures waiting, this returns at once.
    if (pending_.size() >= kInputDepth)
        return RK_ERR_VPSS_BUF_FULL;
    queue_input_locked(picture, frame);
    return RK_SUCCESS;
}

void VpssGroup::push(const VIDEO_FRAME_S &frame)
{
    Nv12View picture{};
    // Pictures that fail the check are dropped without a word, since push has no result.
    if (vpss_input_check(frame, attr_, &picture) != RK_SUCCESS)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!started_)
        return;
    // A live source's newest picture matters most: the oldest waiting one gives way.
    if (pending_.size() >= kInputDepth) {
        // The evicted copy's memory goes to spare_ and is reused by queue_input_locked just below.
        spare_.push_back(std::move(pending_.front()));
        pending_.pop_front();
    }
    queue_input_locked(picture, frame);
}

void VpssGroup::queue_input_locked(const Nv12View &picture, const VIDEO_FRAME_S &frame)
{
    std::unique_ptr<VpssInput> input;
    // Reusing a spare avoids a new allocation; assign resizes its buffer to this picture's size.
    if (spare_.empty()) {
        input = std::make_unique<VpssInput>();
    } else {
        input = std::move(spare_.back());
        spare_.pop_back();
    }
    input->assign(picture, frame);
    pending_.push_back(std::move(input));
    work_cv_.notify_all();
}

RK_S32 VpssGroup::get_frame(VPSS_CHN chn, VIDEO_FRAME_INFO_S *frame, RK_S32 milli_sec)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // Held on to, so that a disable while waiting is seen as the queue closing.
    const std::shared_ptr<VpssOutQueue> queue = chns_[chn].queue;
    if (!queue)
        return RK_ERR_VPSS_NOT_PERM;
    // Counted so tests can tell when a getter is blocked.
    ++g_waiting_getters;
    wait_for(frame_cv_, lock, milli_sec, [&queue] { return queue->closed() || queue->ready(); });
    --g_waiting_getters;
    // Checked before ready, so a disable during the wait returns NOT_PERM even if frames were
    // queued.
    if (queue->closed())
        return RK_ERR_VPSS_NOT_PERM;
    // A timeout with nothing ready ends here as BUF_EMPTY.
    return queue->get(frame) ? RK_SUCCESS : RK_ERR_VPSS_BUF_EMPTY;
}

bool VpssGroup::release_frame(VPSS_CHN chn, MB_BLK blk)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!chns_[chn].queue || !chns_[chn].queue->release(blk))
            return false;
    }
    // The notify comes after the lock is released.
    frame_cv_.notify_all(); // a getter held back by the depth may take a frame now
    return true;
}

void VpssGroup::run()
{
    run_pictures();
    // Reached only after stop has set stopping_ and the loop has returned.
    --g_running_workers;
}

void VpssGroup::run_pictures()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // stopping_ wins over waiting pictures; stop discards them after the join.
        work_cv_.wait(lock, [this] { return stopping_ || !pending_.empty() || redo_mask_ != 0; });
        if (stopping_)
            return;
        // Channels waiting for the backup are served before the next new picture.
        if (redo_mask_ != 0) {
            redo_from_backup(lock);
            continue;
        }
        std::unique_ptr<VpssInput> input = std::move(pending_.front());
        pending_.pop_front();
        // A waiting slot has just been freed, so a blocked send can go on.
        room_cv_.notify_all();
        std::vector<Job> jobs = take_jobs_locked(*input, kAllChannels, true);
        make_frames(lock, *input, jobs);
        retire_input_locked(std::move(input));
    }
}

// A channel enabled on a running group gets a frame at once, without rate control.
void VpssGroup::redo_from_backup(std::unique_lock<std::mutex> &lock)
{
    // The mask is taken and cleared under the lock; channels enabled while frames are made set new
    // bits for the next loop.
    const RK_U32 mask = redo_mask_;
    redo_mask_ = 0;
    // The local copy keeps the picture alive while make_frames runs unlocked, even if
    // keep_backup(false) resets backup_.
    const std::shared_ptr<const VpssInput> backup = backup_;
    if (!backup)
        return;
    std::vector<Job> jobs = take_jobs_locked(*backup, mask, false);
    make_frames(lock, *backup, jobs);
}

std::vector<VpssGroup::Job> VpssGroup::take_jobs_locked(const VpssInput &in, RK_U32 chn_mask,
                                                        bool rate_control)
{
    std::vector<Job> jobs;
    // The group's gate comes first: a picture it skips advances no channel's gate.
    if (rate_control && !rate_.pass())
        return jobs;
    for (VPSS_CHN chn = 0; chn < VPSS_MAX_CHN_NUM; ++chn) {
        Channel &channel = chns_[chn];
        if (!channel.queue || (chn_mask & (1u << chn)) == 0)
            continue;
        if (rate_control && !channel.rate.pass())
            continue;
        Job job{chn, shape_of(channel.attr, in), channel.queue, {}, {}};
        const size_t bytes =
            vpss_picture_bytes(job.shape.format, job.shape.width, job.shape.height);
        // If take finds no free buffer for the channel, it gets no frame from this picture.
        if (channel.queue->take(bytes, &job.buf))
            jobs.push_back(std::move(job));
    }
    return jobs;
}

void VpssGroup::make_frames(std::unique_lock<std::mutex> &lock, const VpssInput &in,
                            std::vector<Job> &jobs)
{
    if (jobs.empty())
        return;
    // The jobs' buffers are out of their queues: no one else touches them meanwhile.
    lock.unlock();
    for (Job &job : jobs) {
        vpss_picture_make(in.view(), job.shape, job.buf.addr, &scratch_[job.chn]);
        job.frame = describe(job.shape, job.buf.blk, in);
        // Bound destinations get each frame before it is queued for get_frame.
        bind_deliver(MPP_CHN_S{RK_ID_VPSS, id_, job.chn}, job.frame);
    }
    lock.lock();
    for (const Job &job : jobs)
        job.queue->put(job.buf, job.frame);
    frame_cv_.notify_all();
}

// The picture just processed becomes the backup when one is kept; otherwise its memory
// serves the next picture.
void VpssGroup::retire_input_locked(std::unique_ptr<VpssInput> input)
{
    // Keeping a backup releases the previous one; when spare_ is already full, the copy is freed
    // here.
    if (keep_backup_)
        backup_ = std::move(input);
    else if (spare_.size() < kInputDepth)
        spare_.push_back(std::move(input));
}
