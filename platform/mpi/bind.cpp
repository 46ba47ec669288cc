// Binds between channels: the table of bound pairs and the delivery of pictures.

#include "bind.h"

#include "mpi_errno.h"
#include "op_check.h"
#include "sys_internal.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace {

constexpr int kModuleCount = RK_ID_VO + 1;

struct BindPair {
    MPP_CHN_S src;
    MPP_CHN_S dest;
};

// Registered ends, by module id; written once per module (possibly before main), read
// by every bind call. Both are constant-initialised.
std::mutex g_end_mutex;
BindEnd g_ends[kModuleCount];

// The bound pairs. Deliveries hold it shared for the whole hand-off; bind and unbind
// hold it exclusively.
std::shared_mutex g_pair_mutex;
std::vector<BindPair> g_pairs;
std::atomic<size_t> g_pair_count{0};

bool same_chn(const MPP_CHN_S &a, const MPP_CHN_S &b)
{
    return a.enModId == b.enModId && a.s32DevId == b.s32DevId && a.s32ChnId == b.s32ChnId;
}

BindEnd end_of(MOD_ID_E mod)
{
    std::lock_guard<std::mutex> lock(g_end_mutex);
    if (static_cast<int>(mod) < 0 || static_cast<int>(mod) >= kModuleCount)
        return BindEnd{};
    return g_ends[mod];
}

// The framework is going down: every bind ends with it.
void bind_on_exit()
{
    std::unique_lock<std::shared_mutex> lock(g_pair_mutex);
    g_pairs.clear();
    g_pair_count.store(0);
}

// Entry checks shared by bind and unbind: fault, pointers, framework state.
bool bind_refused(const char *op, const MPP_CHN_S *src, const MPP_CHN_S *dest, RK_S32 *code)
{
    if (op_refused(op, RK_ID_SYS, code))
        return true;
    if (src == nullptr || dest == nullptr) {
        *code = RK_ERR_SYS_NULL_PTR;
        return true;
    }
    sys_on_exit(bind_on_exit);
    return false;
}

// Why the pair cannot be bound, or 0: each end must be a module that can be that end,
// naming a channel that exists.
RK_S32 check_ends(const MPP_CHN_S &src, const MPP_CHN_S &dest)
{
    const BindEnd from = end_of(src.enModId);
    const BindEnd to = end_of(dest.enModId);
    if (from.exists == nullptr || to.exists == nullptr || to.push == nullptr || same_chn(src, dest))
        return RK_ERR_SYS_NOT_SUPPORT;
    if (!from.exists(src.s32DevId, src.s32ChnId) || !to.exists(dest.s32DevId, dest.s32ChnId))
        return RK_ERR_SYS_ILLEGAL_PARAM;
    return RK_SUCCESS;
}

} // namespace

void bind_register(MOD_ID_E mod, const BindEnd &end)
{
    std::lock_guard<std::mutex> lock(g_end_mutex);
    g_ends[mod] = end;
}

void bind_deliver(const MPP_CHN_S &src, const VIDEO_FRAME_INFO_S &frame)
{
    if (g_pair_count.load() == 0)
        return;
    std::shared_lock<std::shared_mutex> lock(g_pair_mutex);
    for (const BindPair &pair : g_pairs) {
        if (!same_chn(pair.src, src))
            continue;
        const BindEnd to = end_of(pair.dest.enModId);
        if (to.push != nullptr)
            to.push(pair.dest.s32DevId, pair.dest.s32ChnId, frame);
    }
}

bool bind_has_dest(const MPP_CHN_S &src)
{
    if (g_pair_count.load() == 0)
        return false;
    std::shared_lock<std::shared_mutex> lock(g_pair_mutex);
    return std::any_of(g_pairs.begin(), g_pairs.end(),
                       [&](const BindPair &pair) { return same_chn(pair.src, src); });
}

extern "C" RK_S32 RK_MPI_SYS_Bind(const MPP_CHN_S *src, const MPP_CHN_S *dest)
{
    RK_S32 code = RK_SUCCESS;
    if (bind_refused("RK_MPI_SYS_Bind", src, dest, &code))
        return code;
    // Asked without the pair lock: a module's check takes the module's lock, which a
    // source may hold while it waits for a delivery to finish.
    code = check_ends(*src, *dest);
    if (code != RK_SUCCESS)
        return code;
    std::unique_lock<std::shared_mutex> lock(g_pair_mutex);
    for (const BindPair &pair : g_pairs)
        if (same_chn(pair.dest, *dest))
            return RK_ERR_SYS_EXIST;
    g_pairs.push_back(BindPair{*src, *dest});
    g_pair_count.store(g_pairs.size());
    return RK_SUCCESS;
}

extern "C" RK_S32 RK_MPI_SYS_UnBind(const MPP_CHN_S *src, const MPP_CHN_S *dest)
{
    RK_S32 code = RK_SUCCESS;
    if (bind_refused("RK_MPI_SYS_UnBind", src, dest, &code))
        return code;
    std::unique_lock<std::shared_mutex> lock(g_pair_mutex);
    auto it = std::find_if(g_pairs.begin(), g_pairs.end(), [&](const BindPair &pair) {
        return same_chn(pair.src, *src) && same_chn(pair.dest, *dest);
    });
    if (it == g_pairs.end())
        return RK_ERR_SYS_UNEXIST;
    g_pairs.erase(it);
    g_pair_count.store(g_pairs.size());
    return RK_SUCCESS;
}
