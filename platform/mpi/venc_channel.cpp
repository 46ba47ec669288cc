// An encoder channel: reception, the encoder thread and its codec.

#include "venc_channel.h"

#include "mb_internal.h"
#include "mpi_errno.h"
#include "venc_backend.h"
#include "venc_picture.h"
#include "venc_rc.h"

#include <cstring>

// The encoder thread's codec and what it was made for.
struct VencChannel::Codec {
    std::unique_ptr<VencBackend> backend;
    RK_U32 width = 0;
    RK_U32 height = 0;
    VencPicturePrep prep;
    // Set after an oversized packet and cleared by an IDR that fits, or when the backend is
    // reopened.
    bool force_idr = false; // a packet was too large: drop until an IDR fits
};

std::unique_ptr<VencBackend> venc_backend_open(const VencSettings &settings, RK_U32 width,
                                               RK_U32 height)
{
    // MJPEG and JPEG share the JPEG backend. Any other type gives null, and the channel then
    // encodes nothing.
    switch (settings.attr.stVencAttr.enType) {
    case RK_VIDEO_ID_AVC:
        return venc_x264_open(settings, width, height);
    case RK_VIDEO_ID_HEVC:
        return venc_x265_open(settings, width, height);
    case RK_VIDEO_ID_MJPEG:
    case RK_VIDEO_ID_JPEG:
        return venc_jpeg_open(settings, width, height);
    default:
        return nullptr;
    }
}

VencChannel::VencChannel(const VencSettings &settings)
    : settings_(settings), codec_(std::make_unique<Codec>())
{}

std::shared_ptr<VencChannel> VencChannel::create(const VencSettings &settings, RK_S32 *code)
{
    std::shared_ptr<VencChannel> chn(new VencChannel(settings));
    const VENC_ATTR_S &attr = settings.attr.stVencAttr;
    // The thread starts only after the stream buffers are opened, so a failed open leaves no
    // thread behind.
    if (!chn->stream_.open(attr.u32StreamBufCnt, attr.u32BufSize)) {
        *code = RK_ERR_VENC_NOMEM;
        return nullptr;
    }
    // The thread gets a raw pointer. stop, which the destructor also calls, joins the thread
    // before the object goes.
    chn->thread_ = std::thread(&VencChannel::run, chn.get());
    return chn;
}

VencChannel::~VencChannel()
{
    stop();
}

void VencChannel::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock so the thread's wait predicate cannot miss it.
        quit_ = true;
    }
    waiting_cv_.notify_all();
    stream_.close();
    if (thread_.joinable())
        thread_.join();
}

VencSettings VencChannel::settings()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return settings_;
}

void VencChannel::record_call(const char *op)
{
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(op);
}

std::vector<std::string> VencChannel::calls()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

VencCounters VencChannel::counters()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return counters_;
}

bool VencChannel::start_recv(RK_S32 count)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (retired_)
        return false;
    receiving_ = true;
    recv_left_ = count;
    // The rate credit restarts with each reception.
    rate_credit_ = 0;
    return true;
}

void VencChannel::stop_recv()
{
    std::lock_guard<std::mutex> lock(mutex_);
    receiving_ = false;
    // A picture that is waiting but not yet taken by the thread is discarded.
    waiting_.full = false;
}

bool VencChannel::receiving()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return receiving_;
}

bool VencChannel::retire()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Refused while receiving; a retired channel can no longer start reception.
    if (receiving_)
        return false;
    retired_ = true;
    return true;
}

// Of every source-rate pictures, destination-rate pass, spread evenly.
bool VencChannel::rate_passes_locked()
{
    const VENC_FRAME_RATE_S &rate = settings_.param.stFrameRate;
    if (!venc_rate_control_on(rate))
        return true;
    // Example: source 30 and destination 10. The credit grows by 10 per picture, so pictures 1 and
    // 2 (credit 10, then 20) are dropped and picture 3 (credit 30) passes, leaving 0: one picture
    // in three.
    const double src = static_cast<double>(rate.s32SrcFrmRateNum) / rate.s32SrcFrmRateDen;
    const double dst = static_cast<double>(rate.s32DstFrmRateNum) / rate.s32DstFrmRateDen;
    if (dst >= src)
        return true;
    rate_credit_ += dst;
    if (rate_credit_ < src)
        return false;
    rate_credit_ -= src;
    return true;
}

void VencChannel::push(const VIDEO_FRAME_INFO_S &info)
{
    const VIDEO_FRAME_S &frame = info.stVFrame;
    size_t size = 0;
    const auto *pixels = static_cast<const RK_U8 *>(mb_block_addr(frame.pMbBlk, &size));
    // The NV12 size of the padded frame; 1920x1088 needs 1920 * 1088 * 3 / 2 = 3133440 bytes.
    // Frames that are too small, not NV12, or wider or taller than their padded size are ignored
    // without being counted.
    const size_t needed = static_cast<size_t>(frame.u32VirWidth) * frame.u32VirHeight * 3 / 2;
    if (pixels == nullptr || needed > size || frame.u32Width > frame.u32VirWidth ||
        frame.u32Height > frame.u32VirHeight || frame.enPixelFormat != RK_FMT_YUV420SP)
        return; // not a picture this encoder reads
    std::lock_guard<std::mutex> lock(mutex_);
    if (!receiving_ || quit_)
        return;
    // The rate decision comes first, so a picture that passes it but then finds the slot full has
    // still used up its credit.
    if (!rate_passes_locked()) {
        ++counters_.rate_dropped;
        return;
    }
    // There is only one slot: until the thread takes the last picture, new ones are dropped and
    // counted.
    if (waiting_.full) {
        ++counters_.buffer_dropped;
        return;
    }
    waiting_.nv12.assign(pixels, pixels + needed);
    waiting_.frame = frame;
    ++counters_.received;
    // Counting down a positive limit ends reception on its last picture, which is then marked as
    // the stream's end; -1 never counts down.
    if (recv_left_ > 0 && --recv_left_ == 0)
        receiving_ = false;
    waiting_.stream_end = !receiving_;
    waiting_.full = true;
    waiting_cv_.notify_all();
}

void VencChannel::run()
{
    Waiting picture;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        waiting_cv_.wait(lock, [this] { return quit_ || waiting_.full; });
        if (quit_)
            return;
        // Swapping the pixel vectors lets the two buffers alternate without reallocating.
        std::swap(picture.nv12, waiting_.nv12);
        picture.frame = waiting_.frame;
        picture.stream_end = waiting_.stream_end;
        waiting_.full = false;
        // dirty_ is consumed here; fresh makes encode reopen the codec with these settings.
        const bool fresh = dirty_;
        dirty_ = false;
        // The settings are copied so the encode can run without the lock while calls change them.
        const VencSettings settings = settings_;
        lock.unlock();
        encode(settings, fresh, picture);
        lock.lock();
    }
}

void VencChannel::encode(const VencSettings &settings, bool fresh, const Waiting &picture)
{
    Codec &codec = *codec_;
    VencGeometry geometry;
    if (!venc_geometry(settings, picture.frame.u32Width, picture.frame.u32Height, &geometry))
        return;
    // A new backend is opened whenever the settings changed, none is open (including after a
    // stream end), or the geometry gives a new size.
    if (fresh || !codec.backend || geometry.width != codec.width ||
        geometry.height != codec.height) {
        codec.backend = venc_backend_open(settings, geometry.width, geometry.height);
        codec.width = geometry.width;
        codec.height = geometry.height;
        codec.force_idr = false;
        std::lock_guard<std::mutex> lock(mutex_);
        ++counters_.encoder_opens;
    }
    // If the codec library refused the backend, pictures stay unencoded until the next reopen.
    if (!codec.backend)
        return;
    VencPicture input = codec.prep.prepare(settings, geometry, picture.frame, picture.nv12.data(),
                                           codec.backend->takes_nv12());
    input.force_idr = codec.force_idr;
    std::vector<VencAccessUnit> units;
    const bool encoded = codec.backend->encode(input, &units);
    if (picture.stream_end) {
        // The last picture of a counted reception: nothing may stay behind in the codec,
        // which then starts afresh with the next reception.
        codec.backend->flush(&units);
        codec.backend.reset();
    }
    // A failed encode queues nothing, not even what the flush returned.
    if (!encoded)
        return;
    // Only the last unit of a stream-ending picture carries the end mark.
    for (size_t i = 0; i < units.size(); ++i)
        queue_unit(units[i], picture.stream_end && i + 1 == units.size());
}

void VencChannel::queue_unit(const VencAccessUnit &unit, bool stream_end)
{
    Codec &codec = *codec_;
    // When no free stream buffer is granted, the unit is dropped without being counted.
    if (!stream_.wait_free())
        return;
    // After a packet too large for a buffer, the pictures that refer to it are useless
    // too: the stream resumes at the next IDR picture that fits.
    const bool too_large = unit.bytes.size() > stream_.buffer_size();
    if (too_large)
        codec.force_idr = true;
    else if (unit.ref_type == BASE_IDRSLICE)
        codec.force_idr = false;
    std::lock_guard<std::mutex> lock(mutex_);
    if (codec.force_idr) {
        ++counters_.oversize_dropped;
        return;
    }
    // A unit counts as encoded only once it is in the stream.
    stream_.put(unit.bytes, VencPacketInfo{unit.pts, unit.ref_type, unit.qp, stream_end});
    ++counters_.encoded;
}
