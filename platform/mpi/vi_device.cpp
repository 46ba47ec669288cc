// Camera-input devices: the two sensors, their configuration, enable and pipe binding.

#include "mpi_errno.h"
#include "mpi_vi.h"
#include "op_check.h"
#include "vi_internal.h"

namespace {

// State of one sensor. The entries of `pipes` are valid only below `pipe_count`.
// RK_MPI_VI_DisableDev sets that count to zero, so a disabled device owns no pipes, and the bind
// checks and the sensor lookup both ignore it.
struct ViDevice {
    bool configured = false;
    bool enabled = false;
    RK_U32 pipe_count = 0; // pipes bound while enabled
    VI_PIPE pipes[VI_MAX_PIPE_NUM] = {};
};

// Guarded by vi_mutex().
ViDevice g_devices[VI_MAX_DEV_NUM];

// Puts a generic error into the VI module's code space, so every failure from this source carries
// RK_ID_VI.
constexpr RK_S32 vi_err(RK_S32 err)
{
    return RK_ERR_MAKE(RK_ID_VI, err);
}

// Runs at framework exit. Every device goes back to unconfigured and disabled with no pipes. It
// holds vi_mutex() so the reset cannot interleave with a control call.
void vi_device_on_exit()
{
    std::lock_guard<std::mutex> lock(vi_mutex());
    for (ViDevice &dev : g_devices)
        dev = ViDevice{};
}

// The common entry: fault, framework state, device id. Registers the shutdown.
bool dev_refused(const char *op, VI_DEV dev, RK_S32 *code)
{
    // The fault and framework checks come first, so they win over an out-of-range id. The shutdown
    // is registered only once they pass, and before the id is checked.
    if (op_refused(op, RK_ID_VI, code))
        return true;
    vi_device_register_exit();
    // Every public call returns here before it indexes g_devices, so later code can index the
    // table by `dev` directly.
    if (dev < 0 || dev >= VI_MAX_DEV_NUM) {
        *code = vi_err(RK_ERR_INVALID_DEVID);
        return true;
    }
    return false;
}

// Skips `dev`'s own list, because `other != dev` stops the inner loop at once, so rebinding a
// device's current pipes is allowed. For example, with device 0 on pipes {0,1}, binding device 0
// to {1,2} passes, but binding device 1 to {1} finds pipe 1.
bool pipe_bound_elsewhere_locked(VI_DEV dev, VI_PIPE pipe)
{
    for (VI_DEV other = 0; other < VI_MAX_DEV_NUM; ++other) {
        const ViDevice &d = g_devices[other];
        for (RK_U32 i = 0; other != dev && i < d.pipe_count; ++i)
            if (d.pipes[i] == pipe)
                return true;
    }
    return false;
}

// Checks the whole request before anything changes, so a refused bind leaves the old binding in
// place. The count must be 1..VI_MAX_PIPE_NUM, each id must be in range, and no pipe may belong to
// another device.
RK_S32 check_bind_locked(VI_DEV dev, const VI_DEV_BIND_PIPE_S &bind)
{
    if (bind.u32Num == 0 || bind.u32Num > VI_MAX_PIPE_NUM)
        return vi_err(RK_ERR_ILLEGAL_PARAM);
    for (RK_U32 i = 0; i < bind.u32Num; ++i) {
        if (bind.PipeId[i] < 0 || bind.PipeId[i] >= VI_MAX_PIPE_NUM)
            return vi_err(RK_ERR_ILLEGAL_PARAM);
        if (pipe_bound_elsewhere_locked(dev, bind.PipeId[i]))
            return vi_err(RK_ERR_EXIST);
    }
    return RK_SUCCESS;
}

} // namespace

std::mutex &vi_mutex()
{
    // A function-local static, built on first use and shared with the channel source through
    // vi_internal.h.
    static std::mutex mutex;
    return mutex;
}

void vi_device_register_exit()
{
    sys_on_exit(vi_device_on_exit);
}

// Scans devices in id order and skips disabled ones through the loop condition. It returns the
// first enabled device whose bound list holds `pipe`.
int vi_pipe_sensor_locked(VI_PIPE pipe)
{
    for (VI_DEV dev = 0; dev < VI_MAX_DEV_NUM; ++dev) {
        const ViDevice &d = g_devices[dev];
        for (RK_U32 i = 0; d.enabled && i < d.pipe_count; ++i)
            if (d.pipes[i] == pipe)
                return dev;
    }
    return -1;
}

extern "C" RK_S32 RK_MPI_VI_SetDevAttr(VI_DEV dev, const VI_DEV_ATTR_S *attr)
{
    RK_S32 code = 0;
    if (dev_refused("RK_MPI_VI_SetDevAttr", dev, &code))
        return code;
    if (attr == nullptr)
        return vi_err(RK_ERR_NULL_PTR);
    std::lock_guard<std::mutex> lock(vi_mutex());
    // Attributes can be changed only while the device is disabled.
    if (g_devices[dev].enabled)
        return vi_err(RK_ERR_NOT_PERM);
    g_devices[dev].configured = true;
    return RK_SUCCESS;
}

extern "C" RK_S32 RK_MPI_VI_GetDevAttr(VI_DEV dev, VI_DEV_ATTR_S *attr)
{
    RK_S32 code = 0;
    if (dev_refused("RK_MPI_VI_GetDevAttr", dev, &code))
        return code;
    if (attr == nullptr)
        return vi_err(RK_ERR_NULL_PTR);
    std::lock_guard<std::mutex> lock(vi_mutex());
    // `configured` is never cleared by disable, only by the exit reset, so a device stays readable
    // after it has been set once.
    if (!g_devices[dev].configured)
        return vi_err(RK_ERR_NOT_CONFIG);
    *attr = VI_DEV_ATTR_S{};
    return RK_SUCCESS;
}

extern "C" RK_S32 RK_MPI_VI_EnableDev(VI_DEV dev)
{
    RK_S32 code = 0;
    if (dev_refused("RK_MPI_VI_EnableDev", dev, &code))
        return code;
    std::lock_guard<std::mutex> lock(vi_mutex());
    ViDevice &d = g_devices[dev];
    // Enable needs prior configuration. A second enable is refused with RK_ERR_EXIST rather than
    // ignored.
    if (!d.configured)
        return vi_err(RK_ERR_NOT_CONFIG);
    if (d.enabled)
        return vi_err(RK_ERR_EXIST);
    d.enabled = true;
    return RK_SUCCESS;
}

extern "C" RK_S32 RK_MPI_VI_DisableDev(VI_DEV dev)
{
    RK_S32 code = 0;
    if (dev_refused("RK_MPI_VI_DisableDev", dev, &code))
        return code;
    std::lock_guard<std::mutex> lock(vi_mutex());
    ViDevice &d = g_devices[dev];
    if (!d.enabled)
        return vi_err(RK_ERR_NOT_PERM);
    // Disable is refused while any bound pipe still has an enabled channel, so channels must be
    // disabled first.
    for (RK_U32 i = 0; i < d.pipe_count; ++i)
        if (vi_pipe_busy_locked(d.pipes[i]))
            return vi_err(RK_ERR_BUSY);
    d.enabled = false;
    // Dropping the count unbinds every pipe, which frees them for other devices.
    d.pipe_count = 0;
    return RK_SUCCESS;
}

extern "C" RK_S32 RK_MPI_VI_GetDevIsEnable(VI_DEV dev)
{
    RK_S32 code = 0;
    if (dev_refused("RK_MPI_VI_GetDevIsEnable", dev, &code))
        return code;
    std::lock_guard<std::mutex> lock(vi_mutex());
    // The answer is a status code: success when enabled, RK_ERR_NOTREADY otherwise.
    return g_devices[dev].enabled ? RK_SUCCESS : vi_err(RK_ERR_NOTREADY);
}

extern "C" RK_S32 RK_MPI_VI_SetDevBindPipe(VI_DEV dev, const VI_DEV_BIND_PIPE_S *bind)
{
    RK_S32 code = 0;
    if (dev_refused("RK_MPI_VI_SetDevBindPipe", dev, &code))
        return code;
    if (bind == nullptr)
        return vi_err(RK_ERR_NULL_PTR);
    std::lock_guard<std::mutex> lock(vi_mutex());
    ViDevice &d = g_devices[dev];
    if (!d.enabled)
        return vi_err(RK_ERR_NOT_PERM);
    // A new binding would pull pipes out from under running channels, so it is refused while any
    // current pipe is busy.
    for (RK_U32 i = 0; i < d.pipe_count; ++i)
        if (vi_pipe_busy_locked(d.pipes[i]))
            return vi_err(RK_ERR_BUSY);
    code = check_bind_locked(dev, *bind);
    if (code != RK_SUCCESS)
        return code;
    // The old list is replaced whole. Stale entries past the new count are never read.
    d.pipe_count = bind->u32Num;
    for (RK_U32 i = 0; i < bind->u32Num; ++i)
        d.pipes[i] = bind->PipeId[i];
    return RK_SUCCESS;
}

extern "C" RK_S32 RK_MPI_VI_GetDevBindPipe(VI_DEV dev, VI_DEV_BIND_PIPE_S *bind)
{
    RK_S32 code = 0;
    if (dev_refused("RK_MPI_VI_GetDevBindPipe", dev, &code))
        return code;
    if (bind == nullptr)
        return vi_err(RK_ERR_NULL_PTR);
    std::lock_guard<std::mutex> lock(vi_mutex());
    const ViDevice &d = g_devices[dev];
    *bind = VI_DEV_BIND_PIPE_S{};
    bind->u32Num = d.pipe_count;
    for (RK_U32 i = 0; i < d.pipe_count; ++i)
        bind->PipeId[i] = d.pipes[i];
    return RK_SUCCESS;
}
