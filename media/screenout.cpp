// Video output wrapper over the media framework's VO, with the graphics frame buffer
// that the compositor draws into.

#include "screenout.h"

#include <cstdarg>
#include <cstdio>
#include <iterator>

namespace {

constexpr VO_INTF_TYPE_E kIntfType = VO_INTF_DEFAULT;
constexpr VO_INTF_SYNC_E kIntfSync = VO_OUTPUT_DEFAULT;
constexpr RK_U32 kDispBufLen = 2;
constexpr RK_U32 kLayerFrameRate = 25;
constexpr RK_U32 kCscLevel = 50;
constexpr RK_U32 kChnPriority = 1;
// Used when the connector's mode has no size: landscape on the panel's device,
// portrait on any other.
constexpr RK_U32 kFallbackLong = 1024;
constexpr RK_U32 kFallbackShort = 600;

// Prints a step's failure line and hands its code back.
RK_S32 step_failed(RK_S32 ret, const char *format, ...) __attribute__((format(printf, 2, 3)));

RK_S32 step_failed(RK_S32 ret, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    return ret;
}

void vo_fill_layer(VO_CTX_S *vo)
{
    RK_U32 w = vo->pub_attr.stSyncInfo.u16Hact;
    RK_U32 h = vo->pub_attr.stSyncInfo.u16Vact;
    if (w == 0 || h == 0) {
        w = vo->dev_id == 0 ? kFallbackLong : kFallbackShort;
        h = vo->dev_id == 0 ? kFallbackShort : kFallbackLong;
    }
    vo->layer_attr.stDispRect = RECT_S{0, 0, w, h};
    vo->layer_attr.stImageSize = SIZE_S{w, h};
}

void vo_fill_layer_format(VO_CTX_S *vo)
{
    vo->layer_attr.u32DispFrmRt = kLayerFrameRate;
    vo->layer_attr.enPixFormat = RK_FMT_BGRA8888;
    vo->csc.enCscMatrix = VO_CSC_MATRIX_IDENTITY;
    vo->csc.u32Luma = kCscLevel;
    vo->csc.u32Contrast = kCscLevel;
    vo->csc.u32Hue = kCscLevel;
    vo->csc.u32Satuature = kCscLevel;
}

// The device: its public attributes, then on.
RK_S32 vo_device_up(VO_CTX_S *vo)
{
    RK_S32 ret = RK_MPI_VO_SetPubAttr(vo->dev_id, &vo->pub_attr);
    if (ret != 0)
        return step_failed(ret, "RK_MPI_VO_SetPubAttr %x\n", ret);
    puts("RK_MPI_VO_SetPubAttr success");
    ret = RK_MPI_VO_Enable(vo->dev_id);
    if (ret != 0)
        return step_failed(ret, "RK_MPI_VO_Enable err is %x\n", ret);
    puts("RK_MPI_VO_Enable success");
    return 0;
}

// The layer's display buffer count, read and then set to two. A failed set is
// returned without a word.
RK_S32 vo_disp_buf_set(VO_CTX_S *vo)
{
    RK_S32 ret = RK_MPI_VO_GetLayerDispBufLen(vo->layer_id, &vo->disp_buf_len);
    if (ret != 0)
        return step_failed(ret, "Get display buf len failed with error code %d!\n", ret);
    printf("Get VoLayer %d disp buf len is %d.\n", vo->layer_id, vo->disp_buf_len);
    vo->disp_buf_len = kDispBufLen;
    ret = RK_MPI_VO_SetLayerDispBufLen(vo->layer_id, vo->disp_buf_len);
    if (ret != 0)
        return ret;
    printf("Agin Get VoLayer %d disp buf len is %d.\n", vo->layer_id, vo->disp_buf_len);
    return 0;
}

// The layer's attributes: sized to the mode that the device chose, and its format.
RK_S32 vo_layer_fill(VO_CTX_S *vo)
{
    RK_S32 ret = RK_MPI_VO_GetPubAttr(vo->dev_id, &vo->pub_attr);
    if (ret != 0)
        return step_failed(ret, "RK_MPI_VO_GetPubAttr fail!\n");
    puts("RK_MPI_VO_GetPubAttr success");
    vo_fill_layer(vo);
    vo_fill_layer_format(vo);
    printf("stLayerAttr W=%d, H=%d\n", vo->layer_attr.stDispRect.u32Width,
           vo->layer_attr.stDispRect.u32Height);
    return 0;
}

// The layer bound, set, composed on the RGA, on, and its colour space set.
RK_S32 vo_layer_up(VO_CTX_S *vo)
{
    RK_S32 ret = RK_MPI_VO_BindLayer(vo->layer_id, vo->dev_id, VO_LAYER_MODE_GRAPHIC);
    if (ret != 0)
        return step_failed(ret, "RK_MPI_VO_BindLayer VoLayer = %d error\n", vo->layer_id);
    puts("RK_MPI_VO_BindLayer success");
    ret = RK_MPI_VO_SetLayerAttr(vo->layer_id, &vo->layer_attr);
    if (ret != 0)
        return step_failed(ret, "RK_MPI_VO_SetLayerAttr VoLayer = %d error\n", vo->layer_id);
    puts("RK_MPI_VO_SetLayerAttr success");
    RK_MPI_VO_SetLayerSpliceMode(vo->layer_id, VO_SPLICE_MODE_RGA);
    ret = RK_MPI_VO_EnableLayer(vo->layer_id);
    if (ret != 0)
        return step_failed(ret, "RK_MPI_VO_EnableLayer VoLayer = %d error\n", vo->layer_id);
    puts("RK_MPI_VO_EnableLayer success");
    ret = RK_MPI_VO_SetLayerCSC(vo->layer_id, &vo->csc);
    if (ret != 0)
        return step_failed(ret, "RK_MPI_VO_SetLayerCSC error\n");
    puts("RK_MPI_VO_SetLayerCSC success");
    return 0;
}

// The channel on, and only then given the whole layer.
RK_S32 vo_chn_up(VO_CTX_S *vo)
{
    RK_S32 ret = RK_MPI_VO_EnableChn(vo->layer_id, vo->chn_id);
    if (ret != 0)
        return step_failed(ret, "create layer %d ch vo failed!\n", vo->chn_id);
    puts("RK_MPI_VO_EnableChn success");
    vo->chn_attr.u32Priority = kChnPriority;
    vo->chn_attr.stRect = vo->layer_attr.stDispRect;
    ret = RK_MPI_VO_SetChnAttr(vo->layer_id, vo->chn_id, &vo->chn_attr);
    if (ret != 0)
        return step_failed(ret, "create layer %d ch vo failed!\n", vo->chn_id);
    return 0;
}

// One teardown step: the call and the error line logged when it fails.
struct VoDownStep {
    RK_S32 (*run)(const VO_CTX_S *vo);
    const char *what;
};

const VoDownStep kDestroySteps[] = {
    {[](const VO_CTX_S *vo) { return RK_MPI_VO_DisableChn(vo->layer_id, vo->chn_id); },
     "RK_MPI_VO_DisableChn"},
    {[](const VO_CTX_S *vo) { return RK_MPI_VO_DisableLayer(vo->layer_id); },
     "RK_MPI_VO_DisableLayer"},
    {[](const VO_CTX_S *vo) { return RK_MPI_VO_UnBindLayer(vo->layer_id, vo->dev_id); },
     "RK_MPI_VO_UnBindLayer"},
    {[](const VO_CTX_S *vo) { return RK_MPI_VO_Disable(vo->dev_id); }, "RK_MPI_VO_Disable"},
};

// The output context behind an accessor's index, or null when there is none.
const VO_CTX_S *vo_ctx_at(int index)
{
    if (ctx == nullptr || index < 0 || index >= static_cast<int>(std::size(ctx->vo)))
        return nullptr;
    return &ctx->vo[index];
}

// Releases the graphics frame buffer once; the context then names none, so a second
// teardown cannot hand the framework a dead handle.
void vo_release_buffer(VO_CTX_S *vo)
{
    if (vo->frame.stVFrame.pMbBlk == MB_INVALID_HANDLE)
        return;
    RK_MPI_VO_DestroyGraphicsFrameBuffer(vo->frame.stVFrame.pMbBlk);
    vo->frame.stVFrame.pMbBlk = MB_INVALID_HANDLE;
    vo->fd = -1;
}

} // namespace

int rockit_init_vo(VO_CTX_S *vo)
{
    vo->dev_id = 0;
    vo->layer_id = 0;
    vo->chn_id = 0;
    vo->pub_attr.enIntfType = kIntfType;
    vo->pub_attr.enIntfSync = kIntfSync;
    return 0;
}

int rockit_create_vo(VO_CTX_S *vo)
{
    RK_S32 ret = vo_device_up(vo);
    if (ret == 0)
        ret = vo_disp_buf_set(vo);
    if (ret == 0)
        ret = vo_layer_fill(vo);
    if (ret == 0)
        ret = vo_layer_up(vo);
    if (ret == 0)
        ret = vo_chn_up(vo);
    return ret;
}

int rockit_start_vo(VO_CTX_S *vo)
{
    const RK_U32 w = vo->layer_attr.stImageSize.u32Width;
    const RK_U32 h = vo->layer_attr.stImageSize.u32Height;
    MB_BLK blk = MB_INVALID_HANDLE;
    if (RK_MPI_VO_CreateGraphicsFrameBuffer(w, h, RK_FMT_BGRA8888, &blk) == 0) {
        puts("can not create graphics frame buffer");
        return -1;
    }
    const RK_S32 fd = RK_MPI_MB_Handle2Fd(blk);
    if (fd < 0) {
        // A buffer the compositor cannot import is of no use: give it back.
        RK_MPI_VO_DestroyGraphicsFrameBuffer(blk);
        return -1;
    }
    vo->fd = fd;
    vo->frame = VIDEO_FRAME_INFO_S{};
    VIDEO_FRAME_S &frame = vo->frame.stVFrame;
    frame.pMbBlk = blk;
    frame.u32Width = w;
    frame.u32Height = h;
    frame.u32VirWidth = w;
    frame.u32VirHeight = h;
    frame.enPixelFormat = RK_FMT_BGRA8888;
    return 0;
}

int rockit_destroy_vo(VO_CTX_S *vo)
{
    vo_release_buffer(vo);
    for (const VoDownStep &step : kDestroySteps) {
        RK_S32 ret = step.run(vo);
        if (ret != 0) {
            RK_LOGE("%s failed, ret = %x", step.what, ret);
            return ret;
        }
    }
    RK_MPI_VO_CloseFd();
    return 0;
}

void rockit_get_vo_resolve(int index, int *width, int *height)
{
    const VO_CTX_S *vo = vo_ctx_at(index);
    *width = vo == nullptr ? 0 : static_cast<int>(vo->layer_attr.stImageSize.u32Width);
    *height = vo == nullptr ? 0 : static_cast<int>(vo->layer_attr.stImageSize.u32Height);
}

int rockit_get_vo_fd(int index)
{
    const VO_CTX_S *vo = vo_ctx_at(index);
    return vo == nullptr ? -1 : vo->fd;
}

VIDEO_FRAME_INFO_S *rockit_get_vo_frame(VIDEO_FRAME_INFO_S *frame, int index)
{
    const VO_CTX_S *vo = vo_ctx_at(index);
    *frame = vo == nullptr ? VIDEO_FRAME_INFO_S{} : vo->frame;
    return frame;
}
