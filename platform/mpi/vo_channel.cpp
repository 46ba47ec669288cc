// Video-output channels of layer 0, and the frames shown through them.

#include "mb_internal.h"
#include "mpi_media_testing.h"
#include "panel.h"
#include "vo_internal.h"

namespace {

// Every frame is BGRA8888, 4 bytes a pixel. This size serves both the buffer check and the row
// stride given to the panel.
constexpr RK_U32 kBytesPerPixel = 4;

// The layer id error is reported as RK_ERR_INVALID_DEVID, and the channel id error as
// RK_ERR_INVALID_CHNID.
bool chn_refused(const char *op, VO_LAYER layer, VO_CHN chn, RK_S32 *code)
{
    if (vo_refused(op, code))
        return true;
    if (!vo_layer_valid(layer)) {
        *code = vo_err(RK_ERR_INVALID_DEVID);
        return true;
    }
    if (chn < 0 || chn >= VO_MAX_CHN_NUM) {
        *code = vo_err(RK_ERR_INVALID_CHNID);
        return true;
    }
    return false;
}

bool rect_in_layer(const RECT_S &rect, const VO_VIDEO_LAYER_ATTR_S &layer)
{
    // The far edges are summed in 64 bits so a huge width cannot wrap past the check. For example,
    // on a 1280x720 layer, x=1000 with width 280 fits (1280 ≤ 1280), while width 281 does not.
    return rect.s32X >= 0 && rect.s32Y >= 0 && rect.u32Width > 0 && rect.u32Height > 0 &&
           rect.s32X + static_cast<RK_U64>(rect.u32Width) <= layer.stImageSize.u32Width &&
           rect.s32Y + static_cast<RK_U64>(rect.u32Height) <= layer.stImageSize.u32Height;
}

// Where a channel's frames land: its rectangle, or the whole layer before one is set.
RECT_S chn_rect(const VoLayerState &layer, const VoChannelState &chn)
{
    if (chn.attr_set)
        return chn.attr.stRect;
    return RECT_S{0, 0, layer.attr.stImageSize.u32Width, layer.attr.stImageSize.u32Height};
}

// The frame must be a BGRA8888 picture of the channel's size that lies inside its block.
RK_S32 check_frame(const VIDEO_FRAME_S &frame, const RECT_S &rect)
{
    // Only uncompressed BGRA8888 is accepted, since show_locked copies its bytes straight to the
    // panel.
    if (frame.enPixelFormat != RK_FMT_BGRA8888 || frame.enCompressMode != COMPRESS_MODE_NONE)
        return vo_err(RK_ERR_NOT_SUPPORT);
    if (frame.u32Width != rect.u32Width || frame.u32Height != rect.u32Height ||
        frame.u32VirWidth < frame.u32Width || frame.u32VirHeight < frame.u32Height)
        return vo_err(RK_ERR_ILLEGAL_PARAM);
    size_t size = 0;
    // A handle that mb_block_addr does not resolve fails here, before any bytes are read.
    if (mb_block_addr(frame.pMbBlk, &size) == nullptr)
        return vo_err(RK_ERR_ILLEGAL_PARAM);
    // The block must hold the full padded picture. For example, 640x480 with a 640 stride needs
    // 640*480*4 = 1,228,800 bytes.
    const RK_U64 needed =
        static_cast<RK_U64>(frame.u32VirWidth) * frame.u32VirHeight * kBytesPerPixel;
    return needed <= size ? RK_SUCCESS : vo_err(RK_ERR_ILLEGAL_PARAM);
}

// Checks that the channel can show `frame` now; the caller holds vo_mutex().
RK_S32 check_send_locked(VO_CHN chn, const VIDEO_FRAME_S &frame)
{
    const VoLayerState &layer = vo_state_locked().layer;
    // Both the layer and the channel must be enabled. Either one missing gives RK_ERR_NOT_PERM.
    if (!layer.enabled || !layer.chns[chn].enabled)
        return vo_err(RK_ERR_NOT_PERM);
    return check_frame(frame, chn_rect(layer, layer.chns[chn]));
}

// Puts the frame on the panel and counts it; the caller holds vo_mutex() and has
// checked the frame.
void show_locked(VO_CHN chn, const VIDEO_FRAME_S &frame)
{
    VoLayerState &layer = vo_state_locked().layer;
    // The count rises even when no display file is open, so tests can count frames without one.
    ++layer.frames_shown;
    if (!layer.display)
        return;
    size_t size = 0;
    const auto *pixels = static_cast<const RK_U8 *>(mb_block_addr(frame.pMbBlk, &size));
    const RECT_S rect = chn_rect(layer, layer.chns[chn]);
    // The stride in bytes comes from the padded width. The casts are exact because rect_in_layer
    // keeps channel origins non-negative, and the default rectangle starts at 0,0.
    layer.display->put(pixels, frame.u32VirWidth * kBytesPerPixel, static_cast<RK_U32>(rect.s32X),
                       static_cast<RK_U32>(rect.s32Y), rect.u32Width, rect.u32Height);
    layer.display->set_counter(layer.frames_shown);
}

} // namespace

RK_U64 mpi_test_vo_frames_shown(void)
{
    // Read under vo_mutex() so a sender's increment is never seen half-done.
    std::lock_guard<std::mutex> lock(vo_mutex());
    return vo_state_locked().layer.frames_shown;
}

extern "C" RK_S32 RK_MPI_VO_EnableChn(VO_LAYER layer, VO_CHN chn)
{
    RK_S32 code = 0;
    if (chn_refused("RK_MPI_VO_EnableChn", layer, chn, &code))
        return code;
    std::lock_guard<std::mutex> lock(vo_mutex());
    VoLayerState &l = vo_state_locked().layer;
    // Channels can be enabled only on an enabled layer. A second enable gives RK_ERR_EXIST.
    if (!l.enabled)
        return vo_err(RK_ERR_NOT_PERM);
    if (l.chns[chn].enabled)
        return vo_err(RK_ERR_EXIST);
    l.chns[chn].enabled = true;
    return RK_SUCCESS;
}

extern "C" RK_S32 RK_MPI_VO_DisableChn(VO_LAYER layer, VO_CHN chn)
{
    RK_S32 code = 0;
    if (chn_refused("RK_MPI_VO_DisableChn", layer, chn, &code))
        return code;
    std::lock_guard<std::mutex> lock(vo_mutex());
    VoLayerState &l = vo_state_locked().layer;
    if (!l.enabled || !l.chns[chn].enabled)
        return vo_err(RK_ERR_NOT_PERM);
    // The channel's whole state is reset, including its rectangle, so a re-enabled channel fills
    // the whole layer until SetChnAttr runs again.
    l.chns[chn] = VoChannelState{};
    return RK_SUCCESS;
}

extern "C" RK_S32 RK_MPI_VO_SetChnAttr(VO_LAYER layer, VO_CHN chn, const VO_CHN_ATTR_S *attr)
{
    RK_S32 code = 0;
    if (chn_refused("RK_MPI_VO_SetChnAttr", layer, chn, &code))
        return code;
    if (attr == nullptr)
        return vo_err(RK_ERR_NULL_PTR);
    std::lock_guard<std::mutex> lock(vo_mutex());
    VoLayerState &l = vo_state_locked().layer;
    if (!l.enabled)
        return vo_err(RK_ERR_NOT_PERM);
    // The rectangle is checked against the layer's current attributes. Setting it is allowed while
    // the channel is enabled.
    if (!rect_in_layer(attr->stRect, l.attr))
        return vo_err(RK_ERR_ILLEGAL_PARAM);
    l.chns[chn].attr = *attr;
    l.chns[chn].attr_set = true;
    return RK_SUCCESS;
}

extern "C" RK_S32 RK_MPI_VO_SendFrame(VO_LAYER layer, VO_CHN chn, VIDEO_FRAME_INFO_S *frame,
                                      RK_S32 milli_sec)
{
    RK_S32 code = 0;
    if (chn_refused("RK_MPI_VO_SendFrame", layer, chn, &code))
        return code;
    if (frame == nullptr)
        return vo_err(RK_ERR_NULL_PTR);
    {
        std::lock_guard<std::mutex> lock(vo_mutex());
        // The first check refuses a bad frame before the sender spends time waiting for the panel.
        code = check_send_locked(chn, frame->stVFrame);
        if (code != RK_SUCCESS)
            return code;
    }
    // The wait runs without vo_mutex(), so other control calls and senders proceed meanwhile. A
    // false result means no refresh came within milli_sec.
    if (!panel_wait_refresh(milli_sec))
        return vo_err(RK_ERR_TIMEOUT);
    // The output may have gone down while this sender waited for the panel.
    std::lock_guard<std::mutex> lock(vo_mutex());
    // The check is rerun against the rectangle in force now, so a SetChnAttr made during the wait
    // is honoured before drawing.
    code = check_send_locked(chn, frame->stVFrame);
    if (code == RK_SUCCESS)
        show_locked(chn, frame->stVFrame);
    return code;
}
