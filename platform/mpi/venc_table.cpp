// The encoder's channel table: lookup, entry checks, the bind end and the shutdown.

#include "bind.h"
#include "mpi_errno.h"
#include "op_check.h"
#include "venc_internal.h"

namespace {

// Guards the table only; a channel has locks of its own, and no call holds this one
// while it waits for a channel.
std::mutex g_table_mutex;
// Slots hold shared_ptrs, so a call that found a channel keeps it alive even after it leaves the
// table.
std::shared_ptr<VencChannel> g_channels[VENC_MAX_CHN_NUM];

bool id_valid(VENC_CHN id)
{
    return id >= 0 && id < VENC_MAX_CHN_NUM;
}

// The pointer is copied under the lock and returned after the lock is released, so callers use the
// channel without the table mutex; an id out of range gives nullptr without locking.
std::shared_ptr<VencChannel> find(VENC_CHN id)
{
    if (!id_valid(id))
        return nullptr;
    std::lock_guard<std::mutex> lock(g_table_mutex);
    return g_channels[id];
}

// The framework is going down: every channel ends with it.
void venc_on_exit()
{
    // Each slot is emptied before its channel stops, so no new lookup finds a stopping channel;
    // stop runs outside the table lock.
    for (VENC_CHN id = 0; id < VENC_MAX_CHN_NUM; ++id) {
        std::shared_ptr<VencChannel> chn = venc_table_remove(id);
        if (chn)
            chn->stop();
    }
}

bool venc_bindable(RK_S32 dev, RK_S32 chn)
{
    // Only device 0 exists, and a channel can be a bind target only while it is in the table.
    return dev == 0 && find(chn) != nullptr;
}

void venc_push(RK_S32 dev, RK_S32 chn, const VIDEO_FRAME_INFO_S &frame)
{
    std::shared_ptr<VencChannel> channel = dev == 0 ? find(chn) : nullptr;
    if (channel)
        channel->push(frame);
}

// Registers the bind end during static initialization; the bool exists only to run the call.
const bool g_bind_registered = (bind_register(RK_ID_VENC, BindEnd{venc_bindable, venc_push}), true);

} // namespace

bool venc_create_refused(const char *op, VENC_CHN id, RK_S32 *code)
{
    if (op_refused(op, RK_ID_VENC, code))
        return true;
    // Registered on every call that gets past op_refused, before the id is checked.
    sys_on_exit(venc_on_exit);
    if (!id_valid(id)) {
        *code = RK_ERR_VENC_INVALID_CHNID;
        return true;
    }
    return false;
}

bool venc_refused(const char *op, VENC_CHN id, std::shared_ptr<VencChannel> *chn, RK_S32 *code)
{
    if (venc_create_refused(op, id, code))
        return true;
    *chn = find(id);
    if (!*chn) {
        *code = RK_ERR_VENC_UNEXIST;
        return true;
    }
    return false;
}

// An occupied slot is refused rather than replaced, so of two creates of one id only one succeeds.
// The id must already be valid, since there is no range check here.
bool venc_table_insert(VENC_CHN id, const std::shared_ptr<VencChannel> &chn)
{
    std::lock_guard<std::mutex> lock(g_table_mutex);
    if (g_channels[id])
        return false;
    g_channels[id] = chn;
    return true;
}

// The swap leaves the slot empty and gives the caller the old channel, or null when there was
// none.
std::shared_ptr<VencChannel> venc_table_remove(VENC_CHN id)
{
    std::lock_guard<std::mutex> lock(g_table_mutex);
    std::shared_ptr<VencChannel> chn;
    chn.swap(g_channels[id]);
    return chn;
}

// A test hook that copies the settings out when the channel exists; otherwise *settings is left
// alone and the result is false.
bool mpi_test_venc_settings(VENC_CHN chn, VencSettings *settings)
{
    std::shared_ptr<VencChannel> channel = find(chn);
    if (channel)
        *settings = channel->settings();
    return channel != nullptr;
}

bool mpi_test_venc_counters(VENC_CHN chn, VencCounters *counters)
{
    std::shared_ptr<VencChannel> channel = find(chn);
    if (channel)
        *counters = channel->counters();
    return channel != nullptr;
}

std::vector<std::string> mpi_test_venc_calls(VENC_CHN chn)
{
    std::shared_ptr<VencChannel> channel = find(chn);
    return channel ? channel->calls() : std::vector<std::string>{};
}

bool mpi_test_venc_receiving(VENC_CHN chn)
{
    std::shared_ptr<VencChannel> channel = find(chn);
    return channel && channel->receiving();
}
