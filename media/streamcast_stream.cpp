// The encoder stream thread: packets from the channel to a file and to the RTSP session.

#include "livecast.h"
#include "streamcast.h"

#include <sys/stat.h>
#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr RK_S32 kGetTimeoutMs = 3000;
constexpr size_t kPathLen = 256;
constexpr RK_U32 kCodecH264 = 8;
constexpr RK_U32 kCodecH265 = 12;

struct CodecExtension {
    RK_U32 codec;
    char extension[16];
};

const CodecExtension gCodecExtenMapList[] = {
    {2, "mpeg1video"},  {3, "mpeg2video"},  {4, "h263"},         {5, "mpeg4"},        {6, "wmv3"},
    {8, "h264"},        {9, "mjpeg"},       {10, "vp8"},         {11, "vp9"},         {12, "h265"},
    {0x1000000, "vc1"}, {0x1000005, "avs"}, {0x1000004, "avs+"}, {0x1000001, "flv1"},
};

const char *streamcast_get_extension(RK_U32 codec)
{
    for (const CodecExtension &row : gCodecExtenMapList)
        if (row.codec == codec)
            return row.extension;
    return "unknow";
}

void streamcast_print_stream(RK_S32 chn, RK_S32 count, RK_U32 codec, VENC_STREAM_S stream)
{
    if (codec == kCodecH264)
        RK_LOGD("venc get chn %d stream %d refType %d", chn, count, stream.stH264Info.enRefType);
    else if (codec == kCodecH265)
        RK_LOGD("venc get chn %d stream %d refType %d", chn, count, stream.stH265Info.enRefType);
    else
        RK_LOGD("venc get chn %d stream %d", chn, count);
}

RK_S32 load(const RK_S32 *flag)
{
    return __atomic_load_n(flag, __ATOMIC_SEQ_CST);
}

void store(RK_S32 *flag, RK_S32 value)
{
    __atomic_store_n(flag, value, __ATOMIC_SEQ_CST);
}

// The output file of the context, or null (with *failed set when it cannot be opened).
FILE *open_output(const VENC_CTX_S *venc, bool *failed)
{
    *failed = false;
    if (venc->out_dir == nullptr)
        return nullptr;
    mkdir(venc->out_dir, 0777);
    char path[kPathLen];
    memset(path, 0, sizeof(path));
    snprintf(path, sizeof(path), "%s/venc_output_%d.%s", venc->out_dir, venc->chn_id,
             streamcast_get_extension(venc->codec));
    FILE *file = fopen64(path, "wb");
    if (file == nullptr) {
        RK_LOGE("chn %d can't open file %s in get stream thread!\n", venc->chn_id, path);
        *failed = true;
    }
    return file;
}

float seconds_since(const timeval &start)
{
    timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<float>(now.tv_sec - start.tv_sec) +
           static_cast<float>(now.tv_usec - start.tv_usec) / 1000000.0f;
}

void log_end_of_stream(RK_S32 chn, RK_S32 count, const timeval &start)
{
    const float use_time = seconds_since(start);
    RK_LOGI("s32StreamCnt %d, use_time %f", count, use_time);
    // A stream over within the clock's resolution has no rate to speak of.
    const int fps = use_time > 0 ? static_cast<int>(static_cast<float>(count) / use_time) : 0;
    RK_LOGI("venc chn %d reach EOS stream, frame rate is %d fps.", chn, fps);
}

// Hands one packet on: to the file, to the RTSP session, then back to the channel.
void hand_on(VENC_CTX_S *venc, FILE *file, VENC_STREAM_S *stream)
{
    const VENC_PACK_S &pack = *stream->pstPack;
    const auto *data = static_cast<const uint8_t *>(RK_MPI_MB_Handle2VirAddr(pack.pMbBlk));
    // A packet whose memory cannot be reached is given back unread.
    if (data != nullptr && file != nullptr) {
        fwrite(data, 1, pack.u32Len, file);
        fflush(file);
    }
    if (data != nullptr && venc->rtsp == 1)
        livecast_send_live0(data, static_cast<int>(pack.u32Len), pack.u64PTS);
    RK_MPI_VENC_ReleaseStream(venc->chn_id, stream);
}

// True when the stream is over after packet number `count`.
bool stream_over(VENC_CTX_S *venc, const VENC_PACK_S &pack, RK_S32 count, const timeval &start)
{
    if (pack.bStreamEnd == RK_TRUE) {
        log_end_of_stream(venc->chn_id, count, start);
        return true;
    }
    const RK_S32 loop_count = load(&venc->loop_count);
    if (loop_count < 0) {
        RK_LOGI("venc exit!");
        return true;
    }
    if (loop_count > 0 && loop_count == count) {
        RK_LOGI("venc get loopCount=%d stream!", loop_count);
        return true;
    }
    return false;
}

// Runs its action when the scope it guards ends, on every path out of it.
template <typename Action> class ScopeExit {
  public:
    explicit ScopeExit(Action action) : action_(action) {}
    ~ScopeExit() { action_(); }
    ScopeExit(const ScopeExit &) = delete;
    ScopeExit &operator=(const ScopeExit &) = delete;

  private:
    Action action_;
};

} // namespace

void *streamcast_get_stream(void *arg)
{
    auto *venc = static_cast<VENC_CTX_S *>(arg);
    const RK_S32 chn = venc->chn_id;
    FILE *file = nullptr;
    VENC_PACK_S *pack = nullptr;
    {
        // Whichever way the thread leaves, the packet record and the file are given back
        // and thread_done is set, in that order: the pipe's teardown waits for
        // thread_done without a time limit.
        const ScopeExit release([venc, &file, &pack] {
            free(pack);
            if (file != nullptr)
                fclose(file);
            store(&venc->thread_done, 1);
        });
        bool open_failed = false;
        file = open_output(venc, &open_failed);
        if (open_failed)
            return nullptr;
        pack = static_cast<VENC_PACK_S *>(malloc(sizeof(VENC_PACK_S)));
        if (pack == nullptr) {
            // Without a packet record nothing can be taken: end as a failed file does.
            RK_LOGE("chn %d can't allocate a packet record in get stream thread!", chn);
            return nullptr;
        }
        VENC_STREAM_S stream;
        memset(&stream, 0, sizeof(stream));
        stream.pstPack = pack;
        timeval start;
        gettimeofday(&start, nullptr);

        RK_S32 count = 0;
        while (load(&venc->thread_quit) == 0) {
            if (RK_MPI_VENC_GetStream(chn, &stream, kGetTimeoutMs) < 0) {
                RK_LOGI("Not get stream, timeout!");
                store(&venc->thread_quit, 1);
                break;
            }
            ++count;
            streamcast_print_stream(chn, count, venc->codec, stream);
            hand_on(venc, file, &stream);
            if (stream_over(venc, *pack, count, start))
                break;
        }
    }
    RK_LOGI("%s out", __func__);
    return nullptr;
}
