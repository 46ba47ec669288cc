// Video-output layer 0: display buffers, binding to the device, attributes, enable.

#include "panel.h"
#include "vo_internal.h"

#include <cstdlib>

namespace {

// The largest image or display side accepted, in pixels.
constexpr RK_U32 kMaxSide = 4096;
// The upper bound for each of the CSC levels: luma, contrast, hue and saturation.
constexpr RK_U32 kMaxCscLevel = 100;

bool layer_refused(const char *op, VO_LAYER layer, RK_S32 *code)
{
    // The fault and framework checks first, then the layer id. A bad layer is reported as
    // RK_ERR_INVALID_DEVID.
    if (vo_refused(op, code))
        return true;
    if (!vo_layer_valid(layer)) {
        *code = vo_err(RK_ERR_INVALID_DEVID);
        return true;
    }
    return false;
}

bool layer_format_supported(PIXEL_FORMAT_E format)
{
    return format == RK_FMT_BGRA8888 || format == RK_FMT_RGBA8888 || format == RK_FMT_ARGB8888 ||
           format == RK_FMT_ABGR8888;
}

bool size_ok(RK_U32 width, RK_U32 height)
{
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide;
}

RK_S32 check_layer_attr(const VO_VIDEO_LAYER_ATTR_S &attr)
{
    // An unsupported format gives RK_ERR_NOT_SUPPORT. Size and position errors give
    // RK_ERR_ILLEGAL_PARAM.
    if (!layer_format_supported(attr.enPixFormat))
        return vo_err(RK_ERR_NOT_SUPPORT);
    const RECT_S &rect = attr.stDispRect;
    // Both the image and the display rectangle need sides of 1..4096 and a non-negative origin.
    if (!size_ok(attr.stImageSize.u32Width, attr.stImageSize.u32Height) ||
        !size_ok(rect.u32Width, rect.u32Height) || rect.s32X < 0 || rect.s32Y < 0)
        return vo_err(RK_ERR_ILLEGAL_PARAM);
    return RK_SUCCESS;
}

bool any_channel_enabled(const VoLayerState &layer)
{
    // Used by DisableLayer, which must not take the layer down under a running channel.
    for (const VoChannelState &chn : layer.chns)
        if (chn.enabled)
            return true;
    return false;
}

// The display file of a newly enabled layer, when the environment names one.
std::unique_ptr<DisplayFileWriter> open_display(const VO_VIDEO_LAYER_ATTR_S &attr)
{
    // The environment is read at each enable. When PANEL_DISPLAY_FILE is unset or empty, frames
    // are still counted but written nowhere.
    const char *path = std::getenv("PANEL_DISPLAY_FILE");
    if (path == nullptr || *path == '\0')
        return nullptr;
    // The file is sized to the layer's image, which is also the full-layer rectangle that channels
    // use by default.
    return DisplayFileWriter::open(path, attr.stImageSize.u32Width, attr.stImageSize.u32Height);
}

} // namespace

extern "C" RK_S32 RK_MPI_VO_GetLayerDispBufLen(VO_LAYER layer, RK_U32 *len)
{
    RK_S32 code = 0;
    if (layer_refused("RK_MPI_VO_GetLayerDispBufLen", layer, &code))
        return code;
    if (len == nullptr)
        return vo_err(RK_ERR_NULL_PTR);
    std::lock_guard<std::mutex> lock(vo_mutex());
    *len = vo_state_locked().layer.disp_buf_len;
    return RK_SUCCESS;
}

extern "C" RK_S32 RK_MPI_VO_SetLayerDispBufLen(VO_LAYER layer, RK_U32 len)
{
    RK_S32 code = 0;
    if (layer_refused("RK_MPI_VO_SetLayerDispBufLen", layer, &code))
        return code;
    // The range is checked before locking. The length is fixed while the layer is enabled.
    if (len < VO_MIN_DISP_BUF_LEN || len > VO_MAX_DISP_BUF_LEN)
        return vo_err(RK_ERR_ILLEGAL_PARAM);
    std::lock_guard<std::mutex> lock(vo_mutex());
    VoLayerState &l = vo_state_locked().layer;
    if (l.enabled)
        return vo_err(RK_ERR_NOT_PERM);
    l.disp_buf_len = len;
    return RK_SUCCESS;
}

extern "C" RK_S32 RK_MPI_VO_BindLayer(VO_LAYER layer, VO_DEV dev, VO_LAYER_MODE_E mode)
{
    RK_S32 code = 0;
    if (layer_refused("RK_MPI_VO_BindLayer", layer, &code))
        return code;
    if (dev < 0 || dev >= VO_MAX_DEV_NUM)
        return vo_err(RK_ERR_INVALID_DEVID);
    // The device and mode are validated before the lock. The mode is checked only for range; it is
    // not stored.
    if (mode < VO_LAYER_MODE_CURSOR || mode > VO_LAYER_MODE_VIDEO)
        return vo_err(RK_ERR_ILLEGAL_PARAM);
    std::lock_guard<std::mutex> lock(vo_mutex());
    VoLayerState &l = vo_state_locked().layer;
    // A layer binds once. Binding again is refused, even to the same device, until it is unbound.
    if (l.bound)
        return vo_err(RK_ERR_EXIST);
    l.bound = true;
    l.dev = dev;
    return RK_SUCCESS;
}

extern "C" RK_S32 RK_MPI_VO_UnBindLayer(VO_LAYER layer, VO_DEV dev)
{
    RK_S32 code = 0;
    if (layer_refused("RK_MPI_VO_UnBindLayer", layer, &code))
        return code;
    std::lock_guard<std::mutex> lock(vo_mutex());
    VoLayerState &l = vo_state_locked().layer;
    // Unbinding needs the same device that was bound and a disabled layer.
    if (!l.bound || l.dev != dev || l.enabled)
        return vo_err(RK_ERR_NOT_PERM);
    l.bound = false;
    return RK_SUCCESS;
}

extern "C" RK_S32 RK_MPI_VO_SetLayerAttr(VO_LAYER layer, const VO_VIDEO_LAYER_ATTR_S *attr)
{
    RK_S32 code = 0;
    if (layer_refused("RK_MPI_VO_SetLayerAttr", layer, &code))
        return code;
    if (attr == nullptr)
        return vo_err(RK_ERR_NULL_PTR);
    code = check_layer_attr(*attr);
    if (code != RK_SUCCESS)
        return code;
    std::lock_guard<std::mutex> lock(vo_mutex());
    VoLayerState &l = vo_state_locked().layer;
    // Attributes need a bound layer and may not change while it is enabled, because channel
    // rectangles were checked against them.
    if (!l.bound || l.enabled)
        return vo_err(RK_ERR_NOT_PERM);
    l.attr = *attr;
    l.attr_set = true;
    return RK_SUCCESS;
}

extern "C" RK_S32 RK_MPI_VO_GetLayerAttr(VO_LAYER layer, VO_VIDEO_LAYER_ATTR_S *attr)
{
    RK_S32 code = 0;
    if (layer_refused("RK_MPI_VO_GetLayerAttr", layer, &code))
        return code;
    if (attr == nullptr)
        return vo_err(RK_ERR_NULL_PTR);
    std::lock_guard<std::mutex> lock(vo_mutex());
    const VoLayerState &l = vo_state_locked().layer;
    if (!l.attr_set)
        return vo_err(RK_ERR_NOT_CONFIG);
    *attr = l.attr;
    return RK_SUCCESS;
}

extern "C" RK_S32 RK_MPI_VO_SetLayerSpliceMode(VO_LAYER layer, VO_SPLICE_MODE_E mode)
{
    RK_S32 code = 0;
    if (layer_refused("RK_MPI_VO_SetLayerSpliceMode", layer, &code))
        return code;
    // Only the GPU and RGA modes are accepted. The mode is fixed while the layer is enabled.
    if (mode != VO_SPLICE_MODE_GPU && mode != VO_SPLICE_MODE_RGA)
        return vo_err(RK_ERR_ILLEGAL_PARAM);
    std::lock_guard<std::mutex> lock(vo_mutex());
    VoLayerState &l = vo_state_locked().layer;
    if (l.enabled)
        return vo_err(RK_ERR_NOT_PERM);
    l.splice = mode;
    return RK_SUCCESS;
}

extern "C" RK_S32 RK_MPI_VO_EnableLayer(VO_LAYER layer)
{
    RK_S32 code = 0;
    if (layer_refused("RK_MPI_VO_EnableLayer", layer, &code))
        return code;
    std::lock_guard<std::mutex> lock(vo_mutex());
    VoState &state = vo_state_locked();
    VoLayerState &l = state.layer;
    // The checks run in this order: already enabled (EXIST), then not bound or device down
    // (NOT_PERM), then no attributes (NOT_CONFIG).
    if (l.enabled)
        return vo_err(RK_ERR_EXIST);
    if (!l.bound || !state.dev.enabled)
        return vo_err(RK_ERR_NOT_PERM);
    if (!l.attr_set)
        return vo_err(RK_ERR_NOT_CONFIG);
    // Each enable opens a fresh display file, zeroes the frame count and resets the panel.
    l.display = open_display(l.attr);
    l.frames_shown = 0;
    l.enabled = true;
    panel_reset();
    return RK_SUCCESS;
}

extern "C" RK_S32 RK_MPI_VO_DisableLayer(VO_LAYER layer)
{
    RK_S32 code = 0;
    if (layer_refused("RK_MPI_VO_DisableLayer", layer, &code))
        return code;
    std::lock_guard<std::mutex> lock(vo_mutex());
    VoLayerState &l = vo_state_locked().layer;
    if (!l.enabled)
        return vo_err(RK_ERR_NOT_PERM);
    // Every channel must be disabled first.
    if (any_channel_enabled(l))
        return vo_err(RK_ERR_BUSY);
    l.enabled = false;
    // Closing the display file here is why RK_MPI_VO_CloseFd has nothing left to close.
    l.display.reset();
    return RK_SUCCESS;
}

extern "C" RK_S32 RK_MPI_VO_SetLayerCSC(VO_LAYER layer, const VO_CSC_S *csc)
{
    RK_S32 code = 0;
    if (layer_refused("RK_MPI_VO_SetLayerCSC", layer, &code))
        return code;
    if (csc == nullptr)
        return vo_err(RK_ERR_NULL_PTR);
    // The matrix must lie in its enum range, and each level in 0..100.
    if (csc->enCscMatrix < VO_CSC_MATRIX_IDENTITY ||
        csc->enCscMatrix > VO_CSC_MATRIX_BT709_TO_RGB_PC || csc->u32Luma > kMaxCscLevel ||
        csc->u32Contrast > kMaxCscLevel || csc->u32Hue > kMaxCscLevel ||
        csc->u32Satuature > kMaxCscLevel)
        return vo_err(RK_ERR_ILLEGAL_PARAM);
    std::lock_guard<std::mutex> lock(vo_mutex());
    VoLayerState &l = vo_state_locked().layer;
    // CSC needs only a bound layer, so it may change while the layer is enabled.
    if (!l.bound)
        return vo_err(RK_ERR_NOT_PERM);
    l.csc = *csc;
    return RK_SUCCESS;
}
