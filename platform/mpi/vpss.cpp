// Processing groups (VPSS): the table of groups, the calls, and a group's two bind
// ends (a destination for its input, a source for each of its channels).

#include "bind.h"
#include "mb_internal.h"
#include "mpi_vpss.h"
#include "mpi_vpss_testing.h"
#include "op_check.h"
#include "vpss_attr.h"
#include "vpss_group.h"

#include <algorithm>

namespace {

struct GroupSlot {
    std::shared_ptr<VpssGroup> group; // set while created
    VpssHeldBlocks orphans;           // held by the user when their channel went away
};

// Serialises the control calls, also while a worker is being joined. No picture's path
// (push, send, get, release) takes it, so a worker's delivery never waits on it.
std::mutex g_control_mutex;
// Guards g_slots. Taken before a group's own lock, never after it.
std::mutex g_table_mutex;
GroupSlot g_slots[VPSS_MAX_GRP_NUM];

std::shared_ptr<VpssGroup> group_of(VPSS_GRP grp)
{
    std::lock_guard<std::mutex> lock(g_table_mutex);
    return g_slots[grp].group;
}

void release_blocks(const std::vector<MB_BLK> &blocks)
{
    for (MB_BLK blk : blocks)
        mb_block_release(blk);
}

// The framework is going down: every group goes, with every block it made.
void vpss_on_exit()
{
    std::lock_guard<std::mutex> control(g_control_mutex);
    std::vector<std::shared_ptr<VpssGroup>> groups;
    {
        std::lock_guard<std::mutex> lock(g_table_mutex);
        for (GroupSlot &slot : g_slots) {
            if (slot.group)
                groups.push_back(std::move(slot.group));
            for (const std::vector<MB_BLK> &orphans : slot.orphans)
                release_blocks(orphans);
            slot = GroupSlot{};
        }
    }
    // A getter still waiting may keep a group object alive a little longer; its blocks
    // go now.
    for (const std::shared_ptr<VpssGroup> &group : groups) {
        group->stop();
        for (const std::vector<MB_BLK> &held : group->close())
            release_blocks(held);
    }
}

// The common entry: fault, framework state, group id. Registers the shutdown.
bool grp_refused(const char *op, VPSS_GRP grp, RK_S32 *code)
{
    if (op_refused(op, RK_ID_VPSS, code))
        return true;
    sys_on_exit(vpss_on_exit);
    if (grp < 0 || grp >= VPSS_MAX_GRP_NUM) {
        *code = RK_ERR_VPSS_INVALID_GRPID;
        return true;
    }
    return false;
}

bool chn_refused(const char *op, VPSS_GRP grp, VPSS_CHN chn, RK_S32 *code)
{
    if (grp_refused(op, grp, code))
        return true;
    if (chn < 0 || chn >= VPSS_MAX_CHN_NUM) {
        *code = RK_ERR_VPSS_INVALID_CHNID;
        return true;
    }
    return false;
}

// Runs a control call on created group `grp`; RK_ERR_VPSS_UNEXIST when there is none.
template <typename Op> RK_S32 control_group(VPSS_GRP grp, Op op)
{
    std::lock_guard<std::mutex> control(g_control_mutex);
    const std::shared_ptr<VpssGroup> group = group_of(grp);
    return group ? op(*group) : RK_ERR_VPSS_UNEXIST;
}

// Enable or disable of the backup frame.
RK_S32 backup_call(const char *op, VPSS_GRP grp, bool keep)
{
    RK_S32 code = 0;
    if (grp_refused(op, grp, &code))
        return code;
    return control_group(grp, [keep](VpssGroup &group) {
        group.keep_backup(keep);
        return RK_SUCCESS;
    });
}

// Frames that the user holds from channels that have gone.
void orphans_add_locked(VPSS_GRP grp, VPSS_CHN chn, const std::vector<MB_BLK> &held)
{
    std::vector<MB_BLK> &orphans = g_slots[grp].orphans[chn];
    orphans.insert(orphans.end(), held.begin(), held.end());
}

bool orphan_release_locked(VPSS_GRP grp, VPSS_CHN chn, MB_BLK blk)
{
    std::vector<MB_BLK> &orphans = g_slots[grp].orphans[chn];
    auto it = std::find(orphans.begin(), orphans.end(), blk);
    if (it == orphans.end())
        return false;
    orphans.erase(it);
    mb_block_release(blk);
    return true;
}

// A bind may name any channel of a created group: as a source, that channel's frames;
// as a destination, the group's input.
bool vpss_bindable(RK_S32 grp, RK_S32 chn)
{
    if (grp < 0 || grp >= VPSS_MAX_GRP_NUM || chn < 0 || chn >= VPSS_MAX_CHN_NUM)
        return false;
    return static_cast<bool>(group_of(grp));
}

void vpss_push(RK_S32 grp, RK_S32, const VIDEO_FRAME_INFO_S &frame)
{
    const std::shared_ptr<VpssGroup> group = group_of(grp);
    if (group)
        group->push(frame.stVFrame);
}

const bool g_bind_registered = (bind_register(RK_ID_VPSS, BindEnd{vpss_bindable, vpss_push}), true);

} // namespace

int mpi_test_vpss_groups_alive(void)
{
    std::lock_guard<std::mutex> lock(g_table_mutex);
    return static_cast<int>(std::count_if(std::begin(g_slots), std::end(g_slots),
                                          [](const GroupSlot &slot) { return slot.group; }));
}

extern "C" RK_S32 RK_MPI_VPSS_CreateGrp(VPSS_GRP grp, const VPSS_GRP_ATTR_S *attr)
{
    RK_S32 code = 0;
    if (grp_refused("RK_MPI_VPSS_CreateGrp", grp, &code))
        return code;
    if (attr == nullptr)
        return RK_ERR_VPSS_NULL_PTR;
    code = vpss_grp_attr_check(*attr);
    if (code != RK_SUCCESS)
        return code;
    std::lock_guard<std::mutex> control(g_control_mutex);
    std::lock_guard<std::mutex> lock(g_table_mutex);
    GroupSlot &slot = g_slots[grp];
    if (slot.group)
        return RK_ERR_VPSS_EXIST;
    slot.group = std::make_shared<VpssGroup>(grp, *attr);
    return RK_SUCCESS;
}

extern "C" RK_S32 RK_MPI_VPSS_DestroyGrp(VPSS_GRP grp)
{
    RK_S32 code = 0;
    if (grp_refused("RK_MPI_VPSS_DestroyGrp", grp, &code))
        return code;
    return control_group(grp, [grp](VpssGroup &group) {
        if (group.started())
            return RK_ERR_VPSS_NOT_PERM;
        std::lock_guard<std::mutex> lock(g_table_mutex);
        const VpssHeldBlocks held = group.close();
        for (VPSS_CHN chn = 0; chn < VPSS_MAX_CHN_NUM; ++chn)
            orphans_add_locked(grp, chn, held[chn]);
        g_slots[grp].group.reset();
        return RK_SUCCESS;
    });
}

extern "C" RK_S32 RK_MPI_VPSS_StartGrp(VPSS_GRP grp)
{
    RK_S32 code = 0;
    if (grp_refused("RK_MPI_VPSS_StartGrp", grp, &code))
        return code;
    return control_group(grp, [](VpssGroup &group) { return group.start(); });
}

extern "C" RK_S32 RK_MPI_VPSS_StopGrp(VPSS_GRP grp)
{
    RK_S32 code = 0;
    if (grp_refused("RK_MPI_VPSS_StopGrp", grp, &code))
        return code;
    return control_group(grp, [](VpssGroup &group) { return group.stop(); });
}

extern "C" RK_S32 RK_MPI_VPSS_SetChnAttr(VPSS_GRP grp, VPSS_CHN chn, const VPSS_CHN_ATTR_S *attr)
{
    RK_S32 code = 0;
    if (chn_refused("RK_MPI_VPSS_SetChnAttr", grp, chn, &code))
        return code;
    if (attr == nullptr)
        return RK_ERR_VPSS_NULL_PTR;
    return control_group(grp, [&](VpssGroup &group) { return group.set_chn_attr(chn, *attr); });
}

extern "C" RK_S32 RK_MPI_VPSS_GetChnAttr(VPSS_GRP grp, VPSS_CHN chn, VPSS_CHN_ATTR_S *attr)
{
    RK_S32 code = 0;
    if (chn_refused("RK_MPI_VPSS_GetChnAttr", grp, chn, &code))
        return code;
    if (attr == nullptr)
        return RK_ERR_VPSS_NULL_PTR;
    return control_group(grp, [&](VpssGroup &group) { return group.get_chn_attr(chn, attr); });
}

extern "C" RK_S32 RK_MPI_VPSS_EnableChn(VPSS_GRP grp, VPSS_CHN chn)
{
    RK_S32 code = 0;
    if (chn_refused("RK_MPI_VPSS_EnableChn", grp, chn, &code))
        return code;
    return control_group(grp, [chn](VpssGroup &group) { return group.enable_chn(chn); });
}

extern "C" RK_S32 RK_MPI_VPSS_DisableChn(VPSS_GRP grp, VPSS_CHN chn)
{
    RK_S32 code = 0;
    if (chn_refused("RK_MPI_VPSS_DisableChn", grp, chn, &code))
        return code;
    return control_group(grp, [grp, chn](VpssGroup &group) {
        // Under the table lock, so a release of a held frame finds it on either side.
        std::lock_guard<std::mutex> lock(g_table_mutex);
        std::vector<MB_BLK> held;
        const RK_S32 ret = group.disable_chn(chn, &held);
        orphans_add_locked(grp, chn, held);
        return ret;
    });
}

extern "C" RK_S32 RK_MPI_VPSS_EnableBackupFrame(VPSS_GRP grp)
{
    return backup_call("RK_MPI_VPSS_EnableBackupFrame", grp, true);
}

extern "C" RK_S32 RK_MPI_VPSS_DisableBackupFrame(VPSS_GRP grp)
{
    return backup_call("RK_MPI_VPSS_DisableBackupFrame", grp, false);
}

extern "C" RK_S32 RK_MPI_VPSS_SendFrame(VPSS_GRP grp, VPSS_GRP_PIPE pipe,
                                        const VIDEO_FRAME_INFO_S *frame, RK_S32 milli_sec)
{
    RK_S32 code = 0;
    if (grp_refused("RK_MPI_VPSS_SendFrame", grp, &code))
        return code;
    if (frame == nullptr)
        return RK_ERR_VPSS_NULL_PTR;
    if (pipe != 0)
        return RK_ERR_VPSS_ILLEGAL_PARAM;
    const std::shared_ptr<VpssGroup> group = group_of(grp);
    return group ? group->send(frame->stVFrame, milli_sec) : RK_ERR_VPSS_UNEXIST;
}

extern "C" RK_S32 RK_MPI_VPSS_GetChnFrame(VPSS_GRP grp, VPSS_CHN chn, VIDEO_FRAME_INFO_S *frame,
                                          RK_S32 milli_sec)
{
    RK_S32 code = 0;
    if (chn_refused("RK_MPI_VPSS_GetChnFrame", grp, chn, &code))
        return code;
    if (frame == nullptr)
        return RK_ERR_VPSS_NULL_PTR;
    const std::shared_ptr<VpssGroup> group = group_of(grp);
    return group ? group->get_frame(chn, frame, milli_sec) : RK_ERR_VPSS_UNEXIST;
}

extern "C" RK_S32 RK_MPI_VPSS_ReleaseChnFrame(VPSS_GRP grp, VPSS_CHN chn,
                                              const VIDEO_FRAME_INFO_S *frame)
{
    RK_S32 code = 0;
    if (chn_refused("RK_MPI_VPSS_ReleaseChnFrame", grp, chn, &code))
        return code;
    if (frame == nullptr)
        return RK_ERR_VPSS_NULL_PTR;
    const MB_BLK blk = frame->stVFrame.pMbBlk;
    std::lock_guard<std::mutex> lock(g_table_mutex);
    const std::shared_ptr<VpssGroup> &group = g_slots[grp].group;
    if ((group && group->release_frame(chn, blk)) || orphan_release_locked(grp, chn, blk))
        return RK_SUCCESS;
    return group ? RK_ERR_VPSS_ILLEGAL_PARAM : RK_ERR_VPSS_UNEXIST;
}
