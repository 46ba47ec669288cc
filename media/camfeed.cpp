// Camera input wrapper over the media framework's VI.

#include "camfeed.h"

#include <ctime>

namespace {

// Written into stIspOpt.u32BufCount by rockit_init_vi.
constexpr RK_U32 kCaptureBufCount = 2;

// Monotonic time in microseconds, kept for timing capture when debugging.
[[maybe_unused]] RK_U64 TEST_COMM_GetNowUs()
{
    timespec time = {0, 0};
    clock_gettime(CLOCK_MONOTONIC, &time);
    // Seconds are scaled to microseconds and nanoseconds are divided down. For example, 2 s plus
    // 500000 ns gives 2000000 + 500 = 2000500.
    return static_cast<RK_U64>(time.tv_sec) * 1000000 + time.tv_nsec / 1000;
}

// Configures the device unless it already has attributes.
int vi_config_dev(const VI_CTX_S *vi)
{
    // attr only serves as the output buffer for the query. Any result other than "not configured",
    // including another error from the query, counts as configured already and returns 0 without
    // calling SetDevAttr.
    VI_DEV_ATTR_S attr = vi->dev_attr;
    RK_S32 ret = RK_MPI_VI_GetDevAttr(vi->dev_id, &attr);
    if (ret != RK_ERR_MAKE(RK_ID_VI, RK_ERR_NOT_CONFIG)) {
        RK_LOGE("RK_MPI_VI_SetDevAttr already");
        return 0;
    }
    ret = RK_MPI_VI_SetDevAttr(vi->dev_id, &vi->dev_attr);
    if (ret != 0)
        RK_LOGE("RK_MPI_VI_SetDevAttr %x", ret);
    return ret;
}

// Enables the device and binds it to its pipe unless it is enabled already.
int vi_enable_dev(const VI_CTX_S *vi)
{
    // A result of 0 is taken to mean the device is enabled, so enabling and binding are skipped.
    // Any other result goes on to enable the device.
    if (RK_MPI_VI_GetDevIsEnable(vi->dev_id) == 0) {
        RK_LOGE("RK_MPI_VI_EnableDev already");
        return 0;
    }
    RK_S32 ret = RK_MPI_VI_EnableDev(vi->dev_id);
    if (ret != 0) {
        RK_LOGE("RK_MPI_VI_EnableDev %x", ret);
        return ret;
    }
    // Binds one pipe, the context's pipe_id. The bind_pipe field of the context is not used here.
    VI_DEV_BIND_PIPE_S bind = {};
    bind.u32Num = 1;
    bind.PipeId[0] = vi->pipe_id;
    ret = RK_MPI_VI_SetDevBindPipe(vi->dev_id, &bind);
    if (ret != 0)
        RK_LOGE("RK_MPI_VI_SetDevBindPipe %x", ret);
    return ret;
}

int vi_enable_chn(const VI_CTX_S *vi)
{
    // The attributes must be set before the channel is enabled. If SetChnAttr fails, the channel
    // is never enabled.
    RK_S32 ret = RK_MPI_VI_SetChnAttr(vi->pipe_id, vi->chn_id, &vi->chn_attr);
    if (ret != 0) {
        RK_LOGE("RK_MPI_VI_SetChnAttr %x", ret);
        return ret;
    }
    RK_LOGD("RK_MPI_VI_EnableChn %x %d %d", vi->dev_id, vi->pipe_id, vi->chn_id);
    ret = RK_MPI_VI_EnableChn(vi->pipe_id, vi->chn_id);
    if (ret != 0)
        RK_LOGE("RK_MPI_VI_EnableChn %x", ret);
    return ret;
}

} // namespace

int rockit_init_vi(VI_CTX_S *vi)
{
    VI_CHN_ATTR_S &attr = vi->chn_attr;
    attr.enPixelFormat = RK_FMT_YUV420SP;
    attr.enCompressMode = COMPRESS_MODE_NONE;
    attr.u32Depth = 1;
    attr.stFrameRate.s32SrcFrameRate = -1;
    attr.stFrameRate.s32DstFrameRate = -1;
    attr.stIspOpt.u32BufCount = kCaptureBufCount;
    attr.stIspOpt.enMemoryType = VI_V4L2_MEMORY_TYPE_DMABUF;
    return 0;
}

int rockit_create_vi(const VI_CTX_S *vi)
{
    int ret = vi_config_dev(vi);
    if (ret == 0)
        ret = vi_enable_dev(vi);
    if (ret == 0)
        ret = vi_enable_chn(vi);
    // Returns early on any failure, or after success when no file capture is configured (bCfg
    // zero).
    if (ret != 0 || !vi->save_file.bCfg)
        return ret;
    // The framework takes the record non-const; the caller's context stays as it was.
    VI_SAVE_FILE_INFO_S save = vi->save_file;
    ret = RK_MPI_VI_ChnSaveFile(vi->pipe_id, vi->chn_id, &save);
    RK_LOGD("RK_MPI_VI_ChnSaveFile %x", ret);
    return ret;
}

int rockit_start_vi(const VI_CTX_S *vi)
{
    // The freeze call's result is not checked, so this always returns 0.
    RK_MPI_VI_SetChnFreeze(vi->pipe_id, vi->chn_id, vi->freeze);
    return 0;
}

int rockit_destroy_vi(const VI_CTX_S *vi)
{
    // Only the channel is disabled. The device stays enabled and bound, so a later
    // rockit_create_vi skips straight to the channel.
    RK_S32 ret = RK_MPI_VI_DisableChn(vi->pipe_id, vi->chn_id);
    RK_LOGE("RK_MPI_VI_DisableChn pipe=%d ret:%x", vi->pipe_id, ret);
    return ret;
}
