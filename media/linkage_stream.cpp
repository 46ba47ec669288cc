// Streaming pipe set-up: camera input 0 bound to encoder 0, served over RTSP.

#include "linkage_stream.h"
#include "camfeed.h"
#include "linkage_internal.h"
#include "livecast.h"
#include "streamcast.h"

#include <cstddef>
#include <cstring>
#include <unistd.h>

namespace {

constexpr RK_S32 kStreamChn = 0;
constexpr RK_U32 kWidth = 1920;
constexpr RK_U32 kHeight = 1080;
constexpr RK_U32 kCodecH264 = 8;
constexpr RK_U32 kRcH264Cbr = 1;
constexpr RK_U32 kBitrate = 1024;
constexpr RK_U32 kGop = 60;
constexpr RK_U32 kGopModeNormalP = 1;
constexpr useconds_t kDonePollUs = 1000;
const char kEntityName[] = "rkisp_mainpath";

// The words of encoder context 0 that a stop from another thread and the stream thread
// share with this one, in the record's order. Every other byte belongs to the thread
// that runs the pipe.
constexpr size_t kSharedWords[] = {offsetof(VENC_CTX_S, thread_quit),
                                   offsetof(VENC_CTX_S, thread_done),
                                   offsetof(VENC_CTX_S, loop_count)};
static_assert(offsetof(VENC_CTX_S, thread_quit) < offsetof(VENC_CTX_S, thread_done) &&
                  offsetof(VENC_CTX_S, thread_done) < offsetof(VENC_CTX_S, loop_count),
              "the shared words are walked in the record's order");

// Walks the context's bytes in order: `plain(offset, length)` for each stretch between
// the shared words, `shared(offset)` for each shared word.
template <typename Plain, typename Shared> void venc_ctx_walk(Plain plain, Shared shared)
{
    size_t from = 0;
    for (size_t word : kSharedWords) {
        plain(from, word - from);
        shared(word);
        from = word + sizeof(RK_S32);
    }
    plain(from, sizeof(VENC_CTX_S) - from);
}

unsigned char *venc_ctx_bytes(VENC_CTX_S *venc, size_t offset)
{
    return reinterpret_cast<unsigned char *>(venc) + offset;
}

const unsigned char *venc_ctx_bytes(const VENC_CTX_S *venc, size_t offset)
{
    return reinterpret_cast<const unsigned char *>(venc) + offset;
}

// Zero-fills the context as memset would, with the shared words stored atomically: a
// stop may come from another thread at any moment.
void venc_ctx_clear(VENC_CTX_S *venc)
{
    venc_ctx_walk([venc](size_t at, size_t length) { memset(venc_ctx_bytes(venc, at), 0, length); },
                  [venc](size_t at) {
                      auto *word = reinterpret_cast<RK_S32 *>(venc_ctx_bytes(venc, at));
                      __atomic_store_n(word, 0, __ATOMIC_SEQ_CST);
                  });
}

// A copy of the context for the calls that take it by value, with the shared words
// read atomically (the stream thread or a stop may write them meanwhile).
VENC_CTX_S venc_ctx_copy(const VENC_CTX_S *venc)
{
    VENC_CTX_S copy;
    venc_ctx_walk(
        [venc, &copy](size_t at, size_t length) {
            memcpy(venc_ctx_bytes(&copy, at), venc_ctx_bytes(venc, at), length);
        },
        [venc, &copy](size_t at) {
            const auto *word = reinterpret_cast<const RK_S32 *>(venc_ctx_bytes(venc, at));
            const RK_S32 value = __atomic_load_n(word, __ATOMIC_SEQ_CST);
            memcpy(venc_ctx_bytes(&copy, at), &value, sizeof(value));
        });
    return copy;
}

void pipe0_fill(ROCKIT_CTX_S *c, int cam_id)
{
    VI_CTX_S *vi = &c->vi[0];
    vi->dev_id = cam_id;
    vi->pipe_id = vi->dev_id;
    vi->chn_id = kStreamChn;
    memcpy(vi->chn_attr.stIspOpt.aEntityName, kEntityName, sizeof(kEntityName));
    vi->chn_attr.stSize.u32Width = kWidth;
    vi->chn_attr.stSize.u32Height = kHeight;

    VENC_CTX_S *venc = &c->venc[0];
    venc->chn_id = kStreamChn;
    venc->codec = kCodecH264;
    venc->width = vi->chn_attr.stSize.u32Width;
    venc->height = vi->chn_attr.stSize.u32Height;
    venc->vir_width = venc->width;
    venc->vir_height = venc->height;
    venc->rc_mode = kRcH264Cbr;
    venc->bitrate = kBitrate;
    venc->qp = 0;
    venc->super_frame = RK_FALSE;
    venc->gop_mode = kGopModeNormalP;
    venc->gop = kGop;
    venc->thread_fn = streamcast_get_stream;
    __atomic_store_n(&venc->loop_count, 0, __ATOMIC_SEQ_CST);
    venc->rtsp = 1;
}

void pipe0_ends(const ROCKIT_CTX_S *c, MPP_CHN_S *src, MPP_CHN_S *dest)
{
    *src = MPP_CHN_S{RK_ID_VI, c->vi[0].dev_id, c->vi[0].chn_id};
    *dest = MPP_CHN_S{RK_ID_VENC, 0, c->venc[0].chn_id};
}

} // namespace

int rockit_pipe0_init(ROCKIT_CTX_S *c)
{
    int ret = rockit_init_vi(&c->vi[0]);
    if (ret != 0) {
        RK_LOGE("init vi failed: %d", ret);
        return ret;
    }
    ret = rockit_init_venc(&c->venc[0]);
    if (ret != 0) {
        RK_LOGE("init venc failed: %d", ret);
        return ret;
    }
    if (c->venc[0].rtsp == 1)
        livecast_init();
    return 0;
}

int rockit_pipe0_bind(ROCKIT_CTX_S *c)
{
    MPP_CHN_S src, dest;
    pipe0_ends(c, &src, &dest);
    const RK_S32 ret = RK_MPI_SYS_Bind(&src, &dest);
    if (ret != 0)
        RK_LOGE("bind %d channel vi and venc failed", c->vi[0].chn_id);
    return ret;
}

int rockit_pipe0_unbind(ROCKIT_CTX_S *c)
{
    MPP_CHN_S src, dest;
    pipe0_ends(c, &src, &dest);
    const RK_S32 ret = RK_MPI_SYS_UnBind(&src, &dest);
    if (ret != 0)
        RK_LOGE("unbind %d channel vi and venc failed", c->vi[0].chn_id);
    return ret;
}

int rockit_pipe0_create(ROCKIT_CTX_S *c)
{
    rockit_create_vi(&c->vi[0]);
    rockit_create_venc(venc_ctx_copy(&c->venc[0]));
    const int ret = rockit_pipe0_bind(c);
    if (ret != 0) {
        RK_LOGE("bind vi venc failed: %d", ret);
        return ret;
    }
    rockit_start_venc(&c->venc[0]);
    return 0;
}

int rockit_pipe0_destroy(ROCKIT_CTX_S *c)
{
    VENC_CTX_S *venc = &c->venc[0];
    // A thread that never started can never say it is done.
    while (venc->thread_id != 0 && __atomic_load_n(&venc->thread_done, __ATOMIC_SEQ_CST) != 1)
        usleep(kDonePollUs);
    int ret = rockit_pipe0_unbind(c);
    if (ret != 0) {
        RK_LOGE("unbind vi venc failed: %d", ret);
        return ret;
    }
    ret = rockit_destroy_vi(&c->vi[0]);
    if (ret != 0) {
        RK_LOGE("destroy vi failed: %d", ret);
        return ret;
    }
    ret = rockit_destroy_venc(venc_ctx_copy(venc));
    if (ret != 0) {
        RK_LOGE("destroy venc failed: %d", ret);
        return ret;
    }
    if (venc->rtsp == 1)
        livecast_deinit();
    return 0;
}

int rockit_pipe_rtsp_start(int cam_id)
{
    bool fresh = false;
    if (!linkage_ctx_ensure(&fresh)) {
        RK_LOGE("malloc ROCKIT_CTX_S memory failed");
        return -1;
    }
    if (!fresh) {
        memset(&ctx->vi[0], 0, sizeof(ctx->vi[0]));
        venc_ctx_clear(&ctx->venc[0]);
    }
    pipe0_fill(ctx, cam_id);
    int ret = rockit_pipe0_init(ctx);
    if (ret != 0) {
        RK_LOGI("rockit_pipe0_init failed: %d!", ret);
        return ret;
    }
    ret = rockit_pipe0_create(ctx);
    if (ret != 0) {
        RK_LOGI("rockit_pipe0_create failed: %d!", ret);
        return ret;
    }
    ret = rockit_pipe0_destroy(ctx);
    if (ret != 0) {
        RK_LOGI("rockit_pipe0_destroy failed: %d!", ret);
        return ret;
    }
    return 0;
}

void rockit_pipe_rtsp_stop(void)
{
    // Before any record exists there is no stream to end, and no field to write.
    ROCKIT_CTX_S *record = __atomic_load_n(&ctx, __ATOMIC_SEQ_CST);
    if (record == nullptr)
        return;
    __atomic_store_n(&record->venc[0].loop_count, -1, __ATOMIC_SEQ_CST);
}
