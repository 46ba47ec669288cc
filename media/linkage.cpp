// Display-path set-up: camera input channel 1 of each camera, then the display
// output, over the media context record.

#include "linkage.h"
#include "linkage_internal.h"
#include "camfeed.h"
#include "screenout.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr RK_S32 kDisplayChn = 1;
constexpr RK_U32 kCaptureWidth = 1920;
constexpr RK_U32 kCaptureHeight = 1080;

} // namespace

bool linkage_ctx_ensure(bool *fresh)
{
    *fresh = ctx == nullptr;
    if (ctx != nullptr)
        return true;
    auto *record = static_cast<ROCKIT_CTX_S *>(malloc(sizeof(ROCKIT_CTX_S)));
    if (record == nullptr)
        return false;
    memset(record, 0, sizeof(ROCKIT_CTX_S));
    // Published whole: the streaming pipe's stop may look for it from another thread.
    __atomic_store_n(&ctx, record, __ATOMIC_SEQ_CST);
    return true;
}

int rockit_pipe_get_video(int cam_id)
{
    bool fresh = false;
    if (!linkage_ctx_ensure(&fresh)) {
        RK_LOGE("malloc ROCKIT_CTX_S memory failed");
        return -1;
    }
    if (!fresh) {
        memset(&ctx->vi[1], 0, sizeof(ctx->vi[1]));
        memset(&ctx->venc[1], 0, sizeof(ctx->venc[1]));
        memset(&ctx->vo[1], 0, sizeof(ctx->vo[1]));
    }
    VI_CTX_S *vi = &ctx->vi[1];
    vi->dev_id = cam_id;
    vi->pipe_id = vi->dev_id;
    vi->chn_id = kDisplayChn;
    vi->chn_attr.stSize.u32Width = kCaptureWidth;
    vi->chn_attr.stSize.u32Height = kCaptureHeight;

    int ret = rockit_init_vi(vi);
    if (ret != 0) {
        RK_LOGE("init vi failed: %d", ret);
        return ret;
    }
    ret = rockit_create_vi(vi);
    if (ret != 0) {
        RK_LOGE("create vi failed: %d", ret);
        return ret;
    }
    ret = rockit_start_vi(vi);
    if (ret != 0) {
        RK_LOGE("start vi failed: %d", ret);
        return ret;
    }
    return 0;
}

int rockit_pipe_start_vo(void)
{
    bool fresh = false;
    if (!linkage_ctx_ensure(&fresh)) {
        RK_LOGE("malloc ROCKIT_CTX_S memory failed");
        return -1;
    }
    if (!fresh)
        memset(&ctx->vo[1], 0, sizeof(ctx->vo[1]));
    VO_CTX_S *vo = &ctx->vo[1];

    int ret = rockit_init_vo(vo);
    if (ret != 0) {
        RK_LOGE("init vo failed: %d", ret);
        return ret;
    }
    ret = rockit_create_vo(vo);
    if (ret != 0) {
        RK_LOGE("create vo failed: %d", ret);
        return ret;
    }
    ret = rockit_start_vo(vo);
    if (ret != 0) {
        RK_LOGE("start vo failed: %d", ret);
        return ret;
    }
    return 0;
}

void rockit_pipe_stop_video(int cam_id)
{
    // Before any set-up there is neither an output to take down nor a channel id to
    // use; the display path's channel is the fixed one then.
    VI_CHN chn = kDisplayChn;
    if (ctx != nullptr) {
        rockit_destroy_vo(&ctx->vo[1]);
        chn = ctx->vi[1].chn_id;
    }
    RK_MPI_VI_DisableChn(cam_id, chn);
    RK_MPI_VI_DisableDev(cam_id);
}
