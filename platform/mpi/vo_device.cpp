// Video-output device 0: the panel's connector and its mode.

#include "op_check.h"
#include "panel.h"
#include "vo_internal.h"

namespace {

// The panel's connector is a MIPI one; "default" drives the first (only) connector.
bool intf_supported(VO_INTF_TYPE_E type)
{
    return type == VO_INTF_DEFAULT || type == VO_INTF_MIPI;
}

void fill_mode(VO_SYNC_INFO_S *sync)
{
    // Only the active size and refresh rate come from the panel. Every other timing field stays
    // zero.
    const PanelMode mode = panel_mode();
    *sync = VO_SYNC_INFO_S{};
    sync->u16Hact = static_cast<RK_U16>(mode.width);
    sync->u16Vact = static_cast<RK_U16>(mode.height);
    sync->u16FrameRate = kPanelRefreshHz;
}

void vo_on_exit()
{
    // The whole VO state is replaced: device, layer and channels. The layer's display file is
    // closed as its pointer is replaced. The panel is then reset, all under vo_mutex().
    std::lock_guard<std::mutex> lock(vo_mutex());
    vo_state_locked() = VoState{};
    panel_reset();
}

bool dev_refused(const char *op, VO_DEV dev, RK_S32 *code)
{
    // The fault and framework checks come first. Each later step may index state by `dev`.
    if (vo_refused(op, code))
        return true;
    if (dev < 0 || dev >= VO_MAX_DEV_NUM) {
        *code = vo_err(RK_ERR_INVALID_DEVID);
        return true;
    }
    return false;
}

} // namespace

std::mutex &vo_mutex()
{
    static std::mutex mutex;
    return mutex;
}

VoState &vo_state_locked()
{
    static VoState state;
    return state;
}

bool vo_refused(const char *op, RK_S32 *code)
{
    if (op_refused(op, RK_ID_VO, code))
        return true;
    // Shutdown is registered only by calls that pass the fault and framework checks.
    sys_on_exit(vo_on_exit);
    return false;
}

bool vo_layer_valid(VO_LAYER layer)
{
    // Shared by the layer and channel sources, which report a bad layer as RK_ERR_INVALID_DEVID.
    return layer >= 0 && layer < VO_MAX_LAYER_NUM;
}

extern "C" RK_S32 RK_MPI_VO_SetPubAttr(VO_DEV dev, const VO_PUB_ATTR_S *attr)
{
    RK_S32 code = 0;
    if (dev_refused("RK_MPI_VO_SetPubAttr", dev, &code))
        return code;
    if (attr == nullptr)
        return vo_err(RK_ERR_NULL_PTR);
    // Checked before taking the lock. Only the default sync is accepted, since Enable imposes the
    // panel's own mode.
    if (!intf_supported(attr->enIntfType) || attr->enIntfSync != VO_OUTPUT_DEFAULT)
        return vo_err(RK_ERR_NOT_SUPPORT);
    std::lock_guard<std::mutex> lock(vo_mutex());
    VoDeviceState &d = vo_state_locked().dev;
    // The public attributes are fixed while the device is enabled.
    if (d.enabled)
        return vo_err(RK_ERR_NOT_PERM);
    d.attr = *attr;
    d.attr_set = true;
    return RK_SUCCESS;
}

extern "C" RK_S32 RK_MPI_VO_GetPubAttr(VO_DEV dev, VO_PUB_ATTR_S *attr)
{
    RK_S32 code = 0;
    if (dev_refused("RK_MPI_VO_GetPubAttr", dev, &code))
        return code;
    if (attr == nullptr)
        return vo_err(RK_ERR_NULL_PTR);
    std::lock_guard<std::mutex> lock(vo_mutex());
    const VoDeviceState &d = vo_state_locked().dev;
    if (!d.attr_set)
        return vo_err(RK_ERR_NOT_CONFIG);
    *attr = d.attr;
    return RK_SUCCESS;
}

extern "C" RK_S32 RK_MPI_VO_Enable(VO_DEV dev)
{
    RK_S32 code = 0;
    if (dev_refused("RK_MPI_VO_Enable", dev, &code))
        return code;
    std::lock_guard<std::mutex> lock(vo_mutex());
    VoDeviceState &d = vo_state_locked().dev;
    if (!d.attr_set)
        return vo_err(RK_ERR_NOT_CONFIG);
    if (d.enabled)
        return vo_err(RK_ERR_EXIST);
    // The connector is driven in its preferred mode, which the attributes now report.
    fill_mode(&d.attr.stSyncInfo);
    d.enabled = true;
    return RK_SUCCESS;
}

extern "C" RK_S32 RK_MPI_VO_Disable(VO_DEV dev)
{
    RK_S32 code = 0;
    if (dev_refused("RK_MPI_VO_Disable", dev, &code))
        return code;
    std::lock_guard<std::mutex> lock(vo_mutex());
    VoState &state = vo_state_locked();
    if (!state.dev.enabled)
        return vo_err(RK_ERR_NOT_PERM);
    // A device that still has the layer bound cannot go down. Since unbind needs a disabled layer,
    // the order is: disable the layer, unbind, then disable the device.
    if (state.layer.bound && state.layer.dev == dev)
        return vo_err(RK_ERR_BUSY);
    state.dev.enabled = false;
    return RK_SUCCESS;
}

extern "C" RK_S32 RK_MPI_VO_CloseFd(void)
{
    RK_S32 code = 0;
    if (vo_refused("RK_MPI_VO_CloseFd", &code))
        return code;
    // The layer's only resource on the display device, the display file, is closed when
    // the layer is disabled; nothing is left open here.
    return RK_SUCCESS;
}
