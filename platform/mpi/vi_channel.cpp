// Camera-input channels: attributes, enable and disable, and the frame interface over
// each enabled channel's capture.

#include "bind.h"
#include "mb_internal.h"
#include "mpi_errno.h"
#include "mpi_vi.h"
#include "op_check.h"
#include "vi_capture.h"
#include "mpi_media_testing.h"
#include "vi_internal.h"

#include <algorithm>
#include <cstring>

namespace {

// Largest channel size accepted by check_chn_attr.
constexpr RK_U32 kSensorWidth = 1920;
constexpr RK_U32 kSensorHeight = 1080;

struct ViChannel {
    bool attr_set = false;
    VI_CHN_ATTR_S attr{};
    std::shared_ptr<ViCapture> capture; // set while enabled
    std::vector<MB_BLK> orphans;        // held by the user when the channel was disabled
};

// Guarded by vi_mutex().
ViChannel g_channels[VI_MAX_PIPE_NUM][VI_MAX_CHN_NUM];

// Error codes of this module always carry the VI module id.
constexpr RK_S32 vi_err(RK_S32 err)
{
    return RK_ERR_MAKE(RK_ID_VI, err);
}

// Stops every capture and frees every frame block: the framework is going down.
void vi_channel_on_exit()
{
    // vi_mutex is held throughout, so no channel call runs while the captures stop.
    std::lock_guard<std::mutex> lock(vi_mutex());
    for (auto &pipe : g_channels) {
        for (ViChannel &chn : pipe) {
            // Blocks the user still holds are released too, since no release call will come for
            // them after shutdown.
            if (chn.capture)
                for (MB_BLK blk : chn.capture->stop())
                    mb_block_release(blk);
            for (MB_BLK blk : chn.orphans)
                mb_block_release(blk);
            // Resetting also clears attr_set, so a channel must be configured again before use.
            chn = ViChannel{};
        }
    }
}

// The common entry: fault, framework state, pipe and channel ids; registers the
// shutdown. *chn is the channel on success.
bool chn_refused(const char *op, VI_PIPE pipe, VI_CHN chn_id, ViChannel **chn, RK_S32 *code)
{
    if (op_refused(op, RK_ID_VI, code))
        return true;
    // Registered on every entry that passes op_refused, so shutdown cleanup exists before any
    // capture can start.
    vi_channel_register_exit();
    if (pipe < 0 || pipe >= VI_MAX_PIPE_NUM) {
        *code = vi_err(RK_ERR_INVALID_DEVID);
        return true;
    }
    if (chn_id < 0 || chn_id >= VI_MAX_CHN_NUM) {
        *code = vi_err(RK_ERR_INVALID_CHNID);
        return true;
    }
    *chn = &g_channels[pipe][chn_id];
    return false;
}

// Zero is accepted along with MMAP and DMABUF.
bool memory_type_supported(VI_V4L2_MEMORY_TYPE type)
{
    return type == 0 || type == VI_V4L2_MEMORY_TYPE_MMAP || type == VI_V4L2_MEMORY_TYPE_DMABUF;
}

RK_S32 check_chn_attr(const VI_CHN_ATTR_S &attr)
{
    const RK_U32 w = attr.stSize.u32Width, h = attr.stSize.u32Height;
    // Both sides must be even because the OR of two even numbers is even: 1921 or 1080 against
    // 1080 gives an odd value and is rejected, as 4:2:0 halves both dimensions for chroma.
    if (w == 0 || h == 0 || w > kSensorWidth || h > kSensorHeight || (w | h) % 2 != 0)
        return vi_err(RK_ERR_ILLEGAL_PARAM);
    if (attr.enPixelFormat != RK_FMT_YUV420SP || attr.enCompressMode != COMPRESS_MODE_NONE)
        return vi_err(RK_ERR_NOT_SUPPORT);
    const VI_ISP_OPT_S &isp = attr.stIspOpt;
    // At least one buffer is needed, since the capture fills frames only from these blocks.
    if (isp.u32BufCount == 0 || isp.u32BufCount > VI_MAX_BUF_CNT || attr.u32Depth > VI_MAX_BUF_CNT)
        return vi_err(RK_ERR_ILLEGAL_PARAM);
    if (!memory_type_supported(isp.enMemoryType))
        return vi_err(RK_ERR_NOT_SUPPORT);
    // A name that fills the whole array has no terminator and is rejected.
    if (strnlen(isp.aEntityName, sizeof(isp.aEntityName)) == sizeof(isp.aEntityName))
        return vi_err(RK_ERR_ILLEGAL_PARAM);
    return RK_SUCCESS;
}

// The channel's capture, kept alive for the caller even if the channel is disabled
// meanwhile; null when the channel is not enabled.
std::shared_ptr<ViCapture> capture_of(ViChannel *chn)
{
    // The shared pointer is copied under the lock, so the caller's copy keeps the capture alive
    // after the lock is let go.
    std::lock_guard<std::mutex> lock(vi_mutex());
    return chn->capture;
}

} // namespace

namespace {

// Whether a bind may name channel `chn_id` of `pipe` as its source: it is enabled.
bool vi_chn_bindable(RK_S32 pipe, RK_S32 chn_id)
{
    // Ids are checked before the array is indexed, since this can be called with any values a bind
    // names.
    if (pipe < 0 || pipe >= VI_MAX_PIPE_NUM || chn_id < 0 || chn_id >= VI_MAX_CHN_NUM)
        return false;
    std::lock_guard<std::mutex> lock(vi_mutex());
    return static_cast<bool>(g_channels[pipe][chn_id].capture);
}

// Registration happens during static initialisation; the bool exists only to run the call.
const bool g_bind_registered = (bind_register(RK_ID_VI, BindEnd{vi_chn_bindable, nullptr}), true);

} // namespace

int mpi_test_vi_frames_out(int pipe, int chn_id)
{
    if (pipe < 0 || pipe >= VI_MAX_PIPE_NUM || chn_id < 0 || chn_id >= VI_MAX_CHN_NUM)
        return 0;
    // capture_of keeps the capture alive while frames_out runs without vi_mutex.
    std::shared_ptr<ViCapture> capture = capture_of(&g_channels[pipe][chn_id]);
    return capture ? capture->frames_out() : 0;
}

void vi_channel_register_exit()
{
    sys_on_exit(vi_channel_on_exit);
}

// The caller must hold vi_mutex. The result is true when any channel of the pipe has a running
// capture.
bool vi_pipe_busy_locked(VI_PIPE pipe)
{
    for (const ViChannel &chn : g_channels[pipe])
        if (chn.capture)
            return true;
    return false;
}

extern "C" RK_S32 RK_MPI_VI_SetChnAttr(VI_PIPE pipe, VI_CHN chn_id, const VI_CHN_ATTR_S *attr)
{
    RK_S32 code = 0;
    ViChannel *chn = nullptr;
    if (chn_refused("RK_MPI_VI_SetChnAttr", pipe, chn_id, &chn, &code))
        return code;
    if (attr == nullptr)
        return vi_err(RK_ERR_NULL_PTR);
    code = check_chn_attr(*attr);
    if (code != RK_SUCCESS)
        return code;
    std::lock_guard<std::mutex> lock(vi_mutex());
    // Attributes are fixed while the channel is enabled, because the capture was built from them.
    if (chn->capture)
        return vi_err(RK_ERR_NOT_PERM);
    chn->attr = *attr;
    chn->attr_set = true;
    return RK_SUCCESS;
}

extern "C" RK_S32 RK_MPI_VI_GetChnAttr(VI_PIPE pipe, VI_CHN chn_id, VI_CHN_ATTR_S *attr)
{
    RK_S32 code = 0;
    ViChannel *chn = nullptr;
    if (chn_refused("RK_MPI_VI_GetChnAttr", pipe, chn_id, &chn, &code))
        return code;
    if (attr == nullptr)
        return vi_err(RK_ERR_NULL_PTR);
    std::lock_guard<std::mutex> lock(vi_mutex());
    if (!chn->attr_set)
        return vi_err(RK_ERR_NOT_CONFIG);
    *attr = chn->attr;
    return RK_SUCCESS;
}

extern "C" RK_S32 RK_MPI_VI_EnableChn(VI_PIPE pipe, VI_CHN chn_id)
{
    RK_S32 code = 0;
    ViChannel *chn = nullptr;
    if (chn_refused("RK_MPI_VI_EnableChn", pipe, chn_id, &chn, &code))
        return code;
    std::lock_guard<std::mutex> lock(vi_mutex());
    if (chn->capture)
        return vi_err(RK_ERR_EXIST);
    if (!chn->attr_set)
        return vi_err(RK_ERR_NOT_CONFIG);
    // A negative sensor means the pipe has no usable sensor, so the channel cannot capture.
    const int sensor = vi_pipe_sensor_locked(pipe);
    if (sensor < 0)
        return vi_err(RK_ERR_NOT_PERM);
    // On failure start leaves its error in code, and capture stays null.
    chn->capture = ViCapture::start(sensor, MPP_CHN_S{RK_ID_VI, pipe, chn_id}, chn->attr, &code);
    return chn->capture ? RK_SUCCESS : code;
}

extern "C" RK_S32 RK_MPI_VI_DisableChn(VI_PIPE pipe, VI_CHN chn_id)
{
    RK_S32 code = 0;
    ViChannel *chn = nullptr;
    if (chn_refused("RK_MPI_VI_DisableChn", pipe, chn_id, &chn, &code))
        return code;
    std::lock_guard<std::mutex> lock(vi_mutex());
    if (!chn->capture)
        return vi_err(RK_ERR_NOT_PERM);
    // Blocks the user holds move to orphans, so a later ReleaseChnFrame can still free them after
    // the capture is gone.
    std::vector<MB_BLK> held = chn->capture->stop();
    chn->orphans.insert(chn->orphans.end(), held.begin(), held.end());
    chn->capture.reset();
    return RK_SUCCESS;
}

extern "C" RK_S32 RK_MPI_VI_SetChnFreeze(VI_PIPE pipe, VI_CHN chn_id, RK_BOOL freeze)
{
    RK_S32 code = 0;
    ViChannel *chn = nullptr;
    if (chn_refused("RK_MPI_VI_SetChnFreeze", pipe, chn_id, &chn, &code))
        return code;
    std::lock_guard<std::mutex> lock(vi_mutex());
    if (!chn->capture)
        return vi_err(RK_ERR_NOT_PERM);
    chn->capture->set_freeze(freeze != RK_FALSE);
    return RK_SUCCESS;
}

extern "C" RK_S32 RK_MPI_VI_ChnSaveFile(VI_PIPE pipe, VI_CHN chn_id, VI_SAVE_FILE_INFO_S *info)
{
    RK_S32 code = 0;
    ViChannel *chn = nullptr;
    if (chn_refused("RK_MPI_VI_ChnSaveFile", pipe, chn_id, &chn, &code))
        return code;
    if (info == nullptr)
        return vi_err(RK_ERR_NULL_PTR);
    std::lock_guard<std::mutex> lock(vi_mutex());
    if (!chn->capture)
        return vi_err(RK_ERR_NOT_PERM);
    return chn->capture->save_file(*info);
}

extern "C" RK_S32 RK_MPI_VI_GetChnFrame(VI_PIPE pipe, VI_CHN chn_id, VIDEO_FRAME_INFO_S *frame,
                                        RK_S32 milli_sec)
{
    RK_S32 code = 0;
    ViChannel *chn = nullptr;
    if (chn_refused("RK_MPI_VI_GetChnFrame", pipe, chn_id, &chn, &code))
        return code;
    if (frame == nullptr)
        return vi_err(RK_ERR_NULL_PTR);
    // vi_mutex is not held here because get_frame may wait up to milli_sec. If the channel is
    // disabled meanwhile, stop wakes the wait and get_frame returns NOT_PERM.
    std::shared_ptr<ViCapture> capture = capture_of(chn);
    if (!capture)
        return vi_err(RK_ERR_NOT_PERM);
    return capture->get_frame(frame, milli_sec);
}

extern "C" RK_S32 RK_MPI_VI_ReleaseChnFrame(VI_PIPE pipe, VI_CHN chn_id,
                                            const VIDEO_FRAME_INFO_S *frame)
{
    RK_S32 code = 0;
    ViChannel *chn = nullptr;
    if (chn_refused("RK_MPI_VI_ReleaseChnFrame", pipe, chn_id, &chn, &code))
        return code;
    if (frame == nullptr)
        return vi_err(RK_ERR_NULL_PTR);
    const MB_BLK blk = frame->stVFrame.pMbBlk;
    std::lock_guard<std::mutex> lock(vi_mutex());
    // A frame of the running capture is freed for reuse first. Otherwise the block must be an
    // orphan from an earlier disable; it is erased before release, so a second release of it
    // fails.
    if (chn->capture && chn->capture->release_frame(blk))
        return RK_SUCCESS;
    auto orphan = std::find(chn->orphans.begin(), chn->orphans.end(), blk);
    if (orphan == chn->orphans.end())
        return vi_err(RK_ERR_ILLEGAL_PARAM);
    chn->orphans.erase(orphan);
    mb_block_release(blk);
    return RK_SUCCESS;
}

extern "C" RK_S32 RK_MPI_VI_QueryChnStatus(VI_PIPE pipe, VI_CHN chn_id, VI_CHN_STATUS_S *status)
{
    RK_S32 code = 0;
    ViChannel *chn = nullptr;
    if (chn_refused("RK_MPI_VI_QueryChnStatus", pipe, chn_id, &chn, &code))
        return code;
    if (status == nullptr)
        return vi_err(RK_ERR_NULL_PTR);
    std::lock_guard<std::mutex> lock(vi_mutex());
    // Size comes from the attributes; the capture fills the rest only while enabled, otherwise
    // every other field stays zero.
    if (!chn->attr_set)
        return vi_err(RK_ERR_NOT_CONFIG);
    *status = VI_CHN_STATUS_S{};
    status->stSize = chn->attr.stSize;
    if (chn->capture)
        chn->capture->status(status);
    return RK_SUCCESS;
}
