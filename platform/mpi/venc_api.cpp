// Encoder channel calls: life cycle, attributes, reception and the stream.

#include "mpi_errno.h"
#include "venc_enum.h"
#include "venc_internal.h"
#include "venc_rc.h"

namespace {

bool rect_inside(const RECT_S &r, RK_U32 width, RK_U32 height)
{
    // Accepts a rectangle at least 2x2 lying wholly inside width x height. The sums are 64-bit so
    // a large X plus a large width cannot wrap around and pass.
    return r.s32X >= 0 && r.s32Y >= 0 && r.u32Width >= 2 && r.u32Height >= 2 &&
           static_cast<RK_U64>(r.s32X) + r.u32Width <= width &&
           static_cast<RK_U64>(r.s32Y) + r.u32Height <= height;
}

RK_S32 check_crop(const VENC_CROP_INFO_S &crop, const VENC_ATTR_S &attr)
{
    const RK_U32 w = attr.u32PicWidth, h = attr.u32PicHeight;
    // Any crop type other than the three handled here is refused.
    switch (venc_raw(crop.enCropType)) {
    case VENC_CROP_NONE:
        return RK_SUCCESS;
    case VENC_CROP_ONLY:
        return rect_inside(crop.stCropRect, w, h) ? RK_SUCCESS : RK_ERR_VENC_ILLEGAL_PARAM;
    case VENC_CROP_SCALE: {
        const RECT_S &dst = crop.stScaleRect.stDst;
        // Only the source must lie inside the picture; the destination only needs sides of
        // 2..8192.
        const bool ok = rect_inside(crop.stScaleRect.stSrc, w, h) && dst.u32Width >= 2 &&
                        dst.u32Height >= 2 && dst.u32Width <= 8192 && dst.u32Height <= 8192;
        return ok ? RK_SUCCESS : RK_ERR_VENC_ILLEGAL_PARAM;
    }
    default:
        return RK_ERR_VENC_ILLEGAL_PARAM;
    }
}

RK_S32 check_frame_rate(const VENC_FRAME_RATE_S &rate)
{
    // bEnable must be a valid flag, and when it is on the rates must pass venc_rate_control_on.
    if (!venc_flag_ok(rate.bEnable))
        return RK_ERR_VENC_ILLEGAL_PARAM;
    return !rate.bEnable || venc_rate_control_on(rate) ? RK_SUCCESS : RK_ERR_VENC_ILLEGAL_PARAM;
}

// A running channel keeps its codec and its stream buffers.
bool fixed_part_same(const VENC_ATTR_S &a, const VENC_ATTR_S &b)
{
    // Compares the codec, pixel format, stream buffer size and buffer count; SetChnAttr refuses to
    // change any of them.
    return a.enType == b.enType && a.enPixelFormat == b.enPixelFormat &&
           a.u32BufSize == b.u32BufSize && a.u32StreamBufCnt == b.u32StreamBufCnt;
}

} // namespace

extern "C" RK_S32 RK_MPI_VENC_CreateChn(VENC_CHN id, const VENC_CHN_ATTR_S *attr)
{
    RK_S32 code = 0;
    // When venc_create_refused reports a refusal, its code is returned unchanged.
    if (venc_create_refused("RK_MPI_VENC_CreateChn", id, &code))
        return code;
    if (attr == nullptr)
        return RK_ERR_VENC_NULL_PTR;
    code = venc_check_attr(*attr);
    if (code != RK_SUCCESS)
        return code;
    // On failure, create sets the code, such as RK_ERR_VENC_NOMEM when the stream buffers cannot
    // be opened.
    std::shared_ptr<VencChannel> chn = VencChannel::create(venc_default_settings(*attr), &code);
    if (!chn)
        return code;
    if (!venc_table_insert(id, chn)) {
        // The id is already taken, so the new channel's thread is stopped before the channel is
        // dropped.
        chn->stop();
        return RK_ERR_VENC_EXIST;
    }
    chn->record_call("RK_MPI_VENC_CreateChn");
    return RK_SUCCESS;
}

extern "C" RK_S32 RK_MPI_VENC_DestroyChn(VENC_CHN id)
{
    RK_S32 code = 0;
    std::shared_ptr<VencChannel> chn;
    if (venc_refused("RK_MPI_VENC_DestroyChn", id, &chn, &code))
        return code;
    // A channel still receiving cannot be retired, so StopRecvFrame must come first. Once retired,
    // StartRecvFrame fails on the channel.
    if (!chn->retire())
        return RK_ERR_VENC_NOT_PERM;
    // Only the caller whose removal took this very channel stops it.
    if (venc_table_remove(id) != chn)
        return RK_ERR_VENC_UNEXIST; // destroyed by another caller meanwhile
    chn->stop();
    return RK_SUCCESS;
}

extern "C" RK_S32 RK_MPI_VENC_SetChnAttr(VENC_CHN id, const VENC_CHN_ATTR_S *attr)
{
    return venc_apply("RK_MPI_VENC_SetChnAttr", id, attr,
                      [](VencSettings &s, const VENC_CHN_ATTR_S &a) {
                          // The whole attribute is checked first, then its fixed part is compared
                          // with the current one; only after both pass is it stored.
                          const RK_S32 code = venc_check_attr(a);
                          if (code != RK_SUCCESS)
                              return code;
                          if (!fixed_part_same(s.attr.stVencAttr, a.stVencAttr))
                              return RK_ERR_VENC_NOT_PERM;
                          s.attr = a;
                          return RK_SUCCESS;
                      });
}

extern "C" RK_S32 RK_MPI_VENC_GetChnAttr(VENC_CHN id, VENC_CHN_ATTR_S *attr)
{
    return venc_read("RK_MPI_VENC_GetChnAttr", id, attr,
                     [](const VencSettings &s, VENC_CHN_ATTR_S *out) {
                         *out = s.attr;
                         return RK_SUCCESS;
                     });
}

extern "C" RK_S32 RK_MPI_VENC_SetChnParam(VENC_CHN id, const VENC_CHN_PARAM_S *param)
{
    return venc_apply("RK_MPI_VENC_SetChnParam", id, param,
                      [](VencSettings &s, const VENC_CHN_PARAM_S &p) {
                          // The crop is checked against the channel's current picture size, and
                          // both checks must pass before the parameter is stored.
                          RK_S32 code = check_crop(p.stCropCfg, s.attr.stVencAttr);
                          if (code == RK_SUCCESS)
                              code = check_frame_rate(p.stFrameRate);
                          if (code == RK_SUCCESS)
                              s.param = p;
                          return code;
                      });
}

extern "C" RK_S32 RK_MPI_VENC_SetChnRotation(VENC_CHN id, ROTATION_E rotation)
{
    return venc_apply("RK_MPI_VENC_SetChnRotation", id, &rotation,
                      [](VencSettings &s, const ROTATION_E &r) {
                          const long long turn = venc_raw(r);
                          // The raw value is range-checked, so an out-of-range rotation is refused
                          // rather than stored.
                          if (turn < ROTATION_0 || turn > ROTATION_270)
                              return RK_ERR_VENC_ILLEGAL_PARAM;
                          s.rotation = static_cast<ROTATION_E>(turn);
                          return RK_SUCCESS;
                      });
}

extern "C" RK_S32 RK_MPI_VENC_StartRecvFrame(VENC_CHN id, const VENC_RECV_PIC_PARAM_S *param)
{
    const char *op = "RK_MPI_VENC_StartRecvFrame";
    return venc_call(op, id, param != nullptr, [&](VencChannel &chn) {
        // -1 receives without limit, and a positive count stops reception after that many
        // pictures. 0 and values below -1 are refused.
        if (param->s32RecvPicNum == 0 || param->s32RecvPicNum < -1)
            return RK_ERR_VENC_ILLEGAL_PARAM;
        if (!chn.start_recv(param->s32RecvPicNum))
            return RK_ERR_VENC_UNEXIST; // destroyed by another caller meanwhile
        chn.record_call(op);
        return RK_SUCCESS;
    });
}

extern "C" RK_S32 RK_MPI_VENC_StopRecvFrame(VENC_CHN id)
{
    const char *op = "RK_MPI_VENC_StopRecvFrame";
    return venc_call(op, id, true, [&](VencChannel &chn) {
        chn.stop_recv();
        chn.record_call(op);
        return RK_SUCCESS;
    });
}

extern "C" RK_S32 RK_MPI_VENC_GetStream(VENC_CHN id, VENC_STREAM_S *stream, RK_S32 milli_sec)
{
    // The pack array must be present as well as the stream.
    const bool present = stream != nullptr && stream->pstPack != nullptr;
    return venc_call("RK_MPI_VENC_GetStream", id, present, [&](VencChannel &chn) {
        // The codec type is taken from the settings at the time of the call, and the wait limit is
        // passed on to the stream.
        return chn.stream().get(stream, chn.settings().attr.stVencAttr.enType, milli_sec);
    });
}

extern "C" RK_S32 RK_MPI_VENC_ReleaseStream(VENC_CHN id, VENC_STREAM_S *stream)
{
    const bool present = stream != nullptr && stream->pstPack != nullptr;
    return venc_call("RK_MPI_VENC_ReleaseStream", id, present,
                     [&](VencChannel &chn) { return chn.stream().release(stream); });
}
