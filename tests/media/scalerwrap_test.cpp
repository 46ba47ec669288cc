// The processing-group wrapper over the media framework stand-in: the defaults it
// writes, the calls it makes in their order, what a failure leaves, and the pictures
// of a group it brings up.
//
// The VPSS calls are wrapped at link time (-Wl,--wrap), so each call is recorded
// before it reaches the stand-in.

#include "camfeed.h"
#include "fault_inject.h"
#include "media_framework.h"
#include "mpi_media_testing.h"
#include "mpi_testing.h"
#include "mpi_vpss_testing.h"
#include "process_counts.h"
#include "scalerwrap.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <libyuv/scale.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Every wrapped call appends here, including calls made outside calls_of; calls_of clears the list
// first, so only the operation it runs is compared.
std::vector<std::string> g_calls;  // "<call> <group> [<channel>]", in order
// Set only while calls_of runs an operation, so record_set_chn_attr skips its pointer check for
// wrapper calls a test makes directly.
const VPSS_CTX_S *g_ctx = nullptr; // the context the wrapper is working on
// Reset to true by calls_of; one mismatching SetChnAttr clears it for the rest of that operation.
bool g_attrs_from_ctx = true;      // every SetChnAttr got the context's own record
// Reset to true by calls_of; one EnableChn whose channel has no attributes yet clears it for the
// rest of that operation.
bool g_attr_before_enable = true;  // every EnableChn found its attributes already set

void record(const std::string &call, VPSS_GRP grp, int chn = -1)
{
    // A negative channel marks a group-level call: record("StartGrp", 2) gives "StartGrp 2",
    // record("EnableChn", 2, 1) gives "EnableChn 2 1".
    g_calls.push_back(call + " " + std::to_string(grp) +
                      (chn < 0 ? std::string() : " " + std::to_string(chn)));
}

// The wrapper hands the context's own record, not a copy.
void record_set_chn_attr(VPSS_GRP grp, VPSS_CHN chn, const VPSS_CHN_ATTR_S *attr)
{
    record("SetChnAttr", grp, chn);
    // Compares addresses, not contents, so a copy holding the same values would still clear the
    // flag.
    if (g_ctx != nullptr && attr != &g_ctx->chn_attr[chn])
        g_attrs_from_ctx = false;
}

// The stand-in already holds the channel's attributes when its enable comes.
void record_enable_chn(VPSS_GRP grp, VPSS_CHN chn)
{
    // Runs before the real EnableChn, because the wrapper does its `what` before forwarding.
    record("EnableChn", grp, chn);
    VPSS_CHN_ATTR_S attr{};
    // GetChnAttr is not among the wrapped calls, so this query adds nothing to g_calls.
    if (RK_MPI_VPSS_GetChnAttr(grp, chn, &attr) != RK_SUCCESS)
        g_attr_before_enable = false;
}

} // namespace

// One wrapped call: the real one's declaration, the wrapper's, and the wrapper that
// does `what` first.
#define RECORDED_CALL(name, params, args, what)                                                    \
    extern "C" RK_S32 __real_RK_MPI_VPSS_##name params;                                            \
    extern "C" RK_S32 __wrap_RK_MPI_VPSS_##name params;                                            \
    extern "C" RK_S32 __wrap_RK_MPI_VPSS_##name params                                             \
    {                                                                                              \
        what;                                                                                      \
        return __real_RK_MPI_VPSS_##name args;                                                     \
    }

RECORDED_CALL(CreateGrp, (VPSS_GRP grp, const VPSS_GRP_ATTR_S *attr), (grp, attr),
              record("CreateGrp", grp))
RECORDED_CALL(DestroyGrp, (VPSS_GRP grp), (grp), record("DestroyGrp", grp))
RECORDED_CALL(StartGrp, (VPSS_GRP grp), (grp), record("StartGrp", grp))
RECORDED_CALL(StopGrp, (VPSS_GRP grp), (grp), record("StopGrp", grp))
RECORDED_CALL(EnableBackupFrame, (VPSS_GRP grp), (grp), record("EnableBackupFrame", grp))
RECORDED_CALL(DisableBackupFrame, (VPSS_GRP grp), (grp), record("DisableBackupFrame", grp))
RECORDED_CALL(DisableChn, (VPSS_GRP grp, VPSS_CHN chn), (grp, chn), record("DisableChn", grp, chn))
RECORDED_CALL(SetChnAttr, (VPSS_GRP grp, VPSS_CHN chn, const VPSS_CHN_ATTR_S *attr),
              (grp, chn, attr), record_set_chn_attr(grp, chn, attr))
RECORDED_CALL(EnableChn, (VPSS_GRP grp, VPSS_CHN chn), (grp, chn), record_enable_chn(grp, chn))

namespace {

// The group number that every entry of kCreateFour and kDestroyFour carries.
constexpr VPSS_GRP kGrp = 2;
// The sensor's size, which camera_up gives the camera channel and the picture tests scale from.
constexpr RK_U32 kCamW = 1920, kCamH = 1080;
// The code each injected fault returns; the tests expect the wrapper's result to equal it.
constexpr RK_S32 kFault = 0x0badf00d;

// Eleven calls: the group, then for each channel its attributes followed by its enable, then the
// backup frame, then the start.
const std::vector<std::string> kCreateFour = {
    "CreateGrp 2",   "SetChnAttr 2 0",      "EnableChn 2 0", "SetChnAttr 2 1",
    "EnableChn 2 1", "SetChnAttr 2 2",      "EnableChn 2 2", "SetChnAttr 2 3",
    "EnableChn 2 3", "EnableBackupFrame 2", "StartGrp 2"};
// Seven calls: the stop comes first, the channels are disabled in ascending order, and the backup
// frame goes off before the group is destroyed.
const std::vector<std::string> kDestroyFour = {
    "StopGrp 2",      "DisableChn 2 0",       "DisableChn 2 1", "DisableChn 2 2",
    "DisableChn 2 3", "DisableBackupFrame 2", "DestroyGrp 2"};

// The context the group's driver fills, then the wrapper's defaults.
std::unique_ptr<ROCKIT_CTX_S> make_record(RK_U32 chn_num, RK_U32 width, RK_U32 height)
{
    // make_unique value-initializes the record, so every field not set here starts at zero.
    auto record = std::make_unique<ROCKIT_CTX_S>();
    record->vpss.grp_id = kGrp;
    record->vpss.chn_num = chn_num;
    record->vpss.width = width;
    record->vpss.height = height;
    // Its return is not checked here; the test on the init checks it.
    rockit_init_vpss(record.get());
    return record;
}

// Runs one wrapper operation, recording its calls.
std::vector<std::string> calls_of(int (*op)(const VPSS_CTX_S *), const VPSS_CTX_S &vpss, int *ret)
{
    // The clear, the context and the reset flags must all be set before the operation runs, so
    // that each result reflects this operation alone.
    g_calls.clear();
    g_ctx = &vpss;
    g_attrs_from_ctx = g_attr_before_enable = true;
    *ret = op(&vpss);
    // Cleared again so that wrapper calls made later outside calls_of skip the pointer check.
    g_ctx = nullptr;
    return g_calls;
}

// How many calls of the same kind come before call `index` of `calls`: the skip count
// that makes that one fail.
unsigned same_before(const std::vector<std::string> &calls, size_t index)
{
    // The kind is the text before the first space. For kDestroyFour entry 3, "DisableChn 2 2", two
    // earlier DisableChn entries give 2, so the fault skips two calls and fails the third. The
    // trailing space in the prefix keeps a kind from matching a longer name that starts with it.
    const std::string kind = calls[index].substr(0, calls[index].find(' '));
    return static_cast<unsigned>(
        std::count_if(calls.begin(), calls.begin() + index,
                      [&](const std::string &c) { return c.rfind(kind + " ", 0) == 0; }));
}

std::string rk_name(const std::string &call)
{
    // "SetChnAttr 2 0" becomes "RK_MPI_VPSS_SetChnAttr", the name that fault_inject takes.
    return "RK_MPI_VPSS_" + call.substr(0, call.find(' '));
}

class ProcessingGroupWrapper : public MediaFrameworkTest {
  protected:
    // Camera 0 on channel 1 at the sensor's size, as the display path brings it up.
    static void camera_up()
    {
        // Zeroed, so only the fields set here and by rockit_init_vi differ from zero.
        VI_CTX_S vi{};
        vi.chn_id = 1;
        vi.chn_attr.stSize = SIZE_S{kCamW, kCamH};
        rockit_init_vi(&vi);
        // Set after rockit_init_vi, so whatever the init writes into this field is replaced by 3.
        vi.chn_attr.stIspOpt.u32BufCount = 3;
        // A fatal assertion in a helper returns only from the helper, so a calling test goes on
        // even when the camera failed.
        ASSERT_EQ(rockit_create_vi(&vi), 0);
    }
};

TEST_F(ProcessingGroupWrapper, InitWritesTheDefaultsIntoTheGroupAndTheChannelsAskedFor)
{
    struct Case {
        RK_U32 chn_num;
        RK_U32 written; // channels that get the defaults
    };
    // 5 and more: the record holds four channels, and nothing past them is written
    // (AddressSanitizer watches the record's end).
    for (const Case c : {Case{0, 0}, Case{2, 2}, Case{4, 4}, Case{5, 4}, Case{0xffffffffu, 4}}) {
        // The loop reuses one body for every case, so the trace shows which chn_num failed.
        SCOPED_TRACE(c.chn_num);
        auto record = std::make_unique<ROCKIT_CTX_S>();
        // Every byte starts as 0x5a, so the memcmp catches any byte the init writes beyond the
        // fields expected sets.
        memset(record.get(), 0x5a, sizeof(ROCKIT_CTX_S));
        record->vpss.chn_num = c.chn_num;
        record->vpss.width = 1280;
        record->vpss.height = 720;
        // expected begins as the prefilled record, so only the fields set below may differ from
        // it.
        ROCKIT_CTX_S expected = *record;
        VPSS_GRP_ATTR_S &grp = expected.vpss.grp_attr;
        // The group's defaults are written whatever chn_num is, 0 included.
        grp.u32MaxW = grp.u32MaxH = 4096;
        grp.enPixelFormat = RK_FMT_YUV420SP;
        grp.stFrameRate = FRAME_RATE_CTRL_S{-1, -1};
        grp.enCompressMode = COMPRESS_MODE_NONE;
        // Channels at and past `written` must keep their 0x5a bytes.
        for (RK_U32 i = 0; i < c.written; ++i) {
            VPSS_CHN_ATTR_S &chn = expected.vpss.chn_attr[i];
            chn.stFrameRate = FRAME_RATE_CTRL_S{-1, -1};
            chn.enCompressMode = COMPRESS_MODE_NONE;
            chn.u32FrameBufCnt = 1;
            chn.u32Width = 1280;
            chn.u32Height = 720;
            chn.bMirror = RK_FALSE;
            chn.bFlip = RK_FALSE;
        }
        EXPECT_EQ(rockit_init_vpss(record.get()), 0);
        EXPECT_EQ(memcmp(record.get(), &expected, sizeof(ROCKIT_CTX_S)), 0);
    }
}

TEST_F(ProcessingGroupWrapper, NoChannelMakesAStartedGroupWithTheBackupFrame)
{
    const auto record = make_record(0, kCamW, kCamH);
    const VPSS_CTX_S before = record->vpss;
    // Starts at -1, so an operation that never stored a result cannot pass as 0.
    int ret = -1;
    EXPECT_EQ(calls_of(rockit_create_vpss, record->vpss, &ret),
              (std::vector<std::string>{"CreateGrp 2", "EnableBackupFrame 2", "StartGrp 2"}));
    EXPECT_EQ(ret, 0);
    EXPECT_EQ(mpi_test_vpss_groups_alive(), 1);
    // One worker runs for the started group, even with no channel.
    EXPECT_EQ(mpi_test_vpss_workers_running(), 1);
    EXPECT_EQ(calls_of(rockit_destroy_vpss, record->vpss, &ret),
              (std::vector<std::string>{"StopGrp 2", "DisableBackupFrame 2", "DestroyGrp 2"}));
    EXPECT_EQ(ret, 0);
    EXPECT_EQ(mpi_test_vpss_groups_alive(), 0);
    // Both operations take the context as const; this proves byte for byte that neither wrote to
    // it.
    EXPECT_EQ(memcmp(&record->vpss, &before, sizeof(before)), 0);
}

TEST_F(ProcessingGroupWrapper, FourChannelsComeUpInOrderEachAttributeBeforeItsEnable)
{
    const auto record = make_record(4, kCamW, kCamH);
    const VPSS_CTX_S before = record->vpss;
    int ret = -1;
    EXPECT_EQ(calls_of(rockit_create_vpss, record->vpss, &ret), kCreateFour);
    EXPECT_EQ(ret, 0);
    EXPECT_TRUE(g_attrs_from_ctx);
    EXPECT_TRUE(g_attr_before_enable);
    for (VPSS_CHN chn = 0; chn < VPSS_MAX_CHN_NUM; ++chn) {
        SCOPED_TRACE(chn);
        VPSS_CHN_ATTR_S attr{};
        ASSERT_EQ(RK_MPI_VPSS_GetChnAttr(kGrp, chn, &attr), RK_SUCCESS);
        EXPECT_EQ(memcmp(&attr, &record->vpss.chn_attr[chn], sizeof(attr)), 0);
        EXPECT_EQ(RK_MPI_VPSS_EnableChn(kGrp, chn), RK_ERR_VPSS_EXIST);
    }
    EXPECT_EQ(calls_of(rockit_destroy_vpss, record->vpss, &ret), kDestroyFour);
    EXPECT_EQ(ret, 0);
    EXPECT_EQ(memcmp(&record->vpss, &before, sizeof(before)), 0);
}

TEST_F(ProcessingGroupWrapper, AFailingSetChnAttrOnChannelTwoLeavesTheGroupCreatedNotStarted)
{
    const auto record = make_record(4, kCamW, kCamH);
    // A skip count of 2 lets the SetChnAttr calls for channels 0 and 1 through and fails the one
    // for channel 2.
    fault_inject("RK_MPI_VPSS_SetChnAttr", kFault, 2);
    int ret = 0;
    calls_of(rockit_create_vpss, record->vpss, &ret);
    // The wrapper does not roll back: the group stays created, channels 0 and 1 stay enabled,
    // channel 2 is unconfigured and channel 3 untouched.
    EXPECT_EQ(ret, kFault);
    EXPECT_EQ(mpi_test_vpss_groups_alive(), 1);
    EXPECT_EQ(mpi_test_vpss_workers_running(), 0);
    EXPECT_EQ(RK_MPI_VPSS_StopGrp(kGrp), RK_ERR_VPSS_NOT_PERM); // not started
    EXPECT_EQ(RK_MPI_VPSS_EnableChn(kGrp, 0), RK_ERR_VPSS_EXIST);
    EXPECT_EQ(RK_MPI_VPSS_EnableChn(kGrp, 1), RK_ERR_VPSS_EXIST);
    EXPECT_EQ(RK_MPI_VPSS_EnableChn(kGrp, 2), RK_ERR_VPSS_NOT_CONFIG);
    EXPECT_EQ(RK_MPI_VPSS_DisableChn(kGrp, 3), RK_ERR_VPSS_NOT_PERM);
}

TEST_F(ProcessingGroupWrapper, EachFailingCallEndsTheOperationWithItsCode)
{
    const auto record = make_record(4, kCamW, kCamH);
    int ret = 0;
    for (size_t i = 0; i < kCreateFour.size(); ++i) {
        SCOPED_TRACE(kCreateFour[i]);
        // Each round starts from a fresh framework, so the group left by the previous failing
        // round is gone.
        restart_framework();
        fault_inject(rk_name(kCreateFour[i]).c_str(), kFault, same_before(kCreateFour, i));
        const std::vector<std::string> calls = calls_of(rockit_create_vpss, record->vpss, &ret);
        EXPECT_EQ(ret, kFault);
        // The calls must run up to and including the failing one and stop there. For i = 5,
        // "SetChnAttr 2 2", six entries are expected.
        EXPECT_EQ(calls,
                  std::vector<std::string>(kCreateFour.begin(), kCreateFour.begin() + i + 1));
    }
    for (size_t i = 0; i < kDestroyFour.size(); ++i) {
        SCOPED_TRACE(kDestroyFour[i]);
        restart_framework();
        // This creation's calls are dropped by the clear in calls_of, so only the destroy is
        // compared.
        ASSERT_EQ(rockit_create_vpss(&record->vpss), 0);
        fault_inject(rk_name(kDestroyFour[i]).c_str(), kFault, same_before(kDestroyFour, i));
        const std::vector<std::string> calls = calls_of(rockit_destroy_vpss, record->vpss, &ret);
        EXPECT_EQ(ret, kFault);
        EXPECT_EQ(calls,
                  std::vector<std::string>(kDestroyFour.begin(), kDestroyFour.begin() + i + 1));
    }
}

TEST_F(ProcessingGroupWrapper, AStandInRefusalComesBackUnchanged)
{
    // An odd width that no channel accepts; the wrapper stops at the first SetChnAttr, with no
    // enable and no start.
    auto record = make_record(1, 1921, 1080); // odd: no channel can make that
    int ret = 0;
    EXPECT_EQ(calls_of(rockit_create_vpss, record->vpss, &ret),
              (std::vector<std::string>{"CreateGrp 2", "SetChnAttr 2 0"}));
    EXPECT_EQ(ret, RK_ERR_VPSS_ILLEGAL_PARAM);
    record->vpss.grp_id = VPSS_MAX_GRP_NUM;
    EXPECT_EQ(rockit_destroy_vpss(&record->vpss), RK_ERR_VPSS_INVALID_GRPID);
}

TEST_F(ProcessingGroupWrapper, MoreThanFourChannelsAreRefusedBeforeAnyCall)
{
    auto record = make_record(4, kCamW, kCamH);
    record->vpss.chn_num = 5;
    int ret = 0;
    // The channel count is checked before the first framework call, for the create and the destroy
    // alike, so no group is left behind.
    EXPECT_EQ(calls_of(rockit_create_vpss, record->vpss, &ret), std::vector<std::string>{});
    EXPECT_EQ(ret, RK_ERR_VPSS_ILLEGAL_PARAM);
    EXPECT_EQ(calls_of(rockit_destroy_vpss, record->vpss, &ret), std::vector<std::string>{});
    EXPECT_EQ(ret, RK_ERR_VPSS_ILLEGAL_PARAM);
    EXPECT_EQ(mpi_test_vpss_groups_alive(), 0);
}

TEST_F(ProcessingGroupWrapper, CreateAndDestroyLeaveTheStandInAsItWas)
{
    // The camera comes up before the counts, so its own blocks and descriptors are part of the
    // baseline.
    camera_up();
    const size_t blocks = mpi_test_block_count();
    const int fds = open_fd_count();
    const auto record = make_record(4, 640, 360);
    // The camera is channel 1 of device 0 and feeds the group's input; the group entry names the
    // whole group.
    const MPP_CHN_S camera{RK_ID_VI, 0, 1}, group{RK_ID_VPSS, kGrp, 0};
    // A second round proves the group can be created again after a destroy, and that each round
    // gives back all it took.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(rockit_create_vpss(&record->vpss), 0);
        ASSERT_EQ(RK_MPI_SYS_Bind(&camera, &group), RK_SUCCESS);
        VIDEO_FRAME_INFO_S frame{};
        for (VPSS_CHN chn = 0; chn < VPSS_MAX_CHN_NUM; ++chn) {
            // One frame per channel shows that pictures flowed and buffers were taken; each is
            // released before the unbind and the destroy.
            ASSERT_EQ(RK_MPI_VPSS_GetChnFrame(kGrp, chn, &frame, test_wait::kDeadlineMs),
                      RK_SUCCESS);
            ASSERT_EQ(RK_MPI_VPSS_ReleaseChnFrame(kGrp, chn, &frame), RK_SUCCESS);
        }
        ASSERT_EQ(RK_MPI_SYS_UnBind(&camera, &group), RK_SUCCESS);
        ASSERT_EQ(rockit_destroy_vpss(&record->vpss), 0);
        EXPECT_EQ(mpi_test_vpss_groups_alive(), 0);
        EXPECT_EQ(mpi_test_vpss_workers_running(), 0);
        EXPECT_EQ(mpi_test_block_count(), blocks);
        EXPECT_EQ(open_fd_count(), fds);
    }
}

// Pictures -------------------------------------------------------------------------

struct Picture {
    // The luma plane, one byte per pixel.
    const RK_U8 *y;
    // The interleaved chroma plane, which follows the luma plane.
    const RK_U8 *uv;
    // The readers below also use the width as the row stride, so they hold only for frames whose
    // virtual width equals their width.
    RK_U32 width;
    RK_U32 height;
};

Picture picture_of(const VIDEO_FRAME_INFO_S &frame)
{
    const VIDEO_FRAME_S &f = frame.stVFrame;
    const auto *y = static_cast<const RK_U8 *>(RK_MPI_MB_Handle2VirAddr(f.pMbBlk));
    // The chroma starts after the padded luma plane, whose size is the virtual width times the
    // virtual height.
    return Picture{y, y + static_cast<size_t>(f.u32VirWidth) * f.u32VirHeight, f.u32Width,
                   f.u32Height};
}

// The largest difference between two NV12 pictures of one size, luma and chroma.
int max_level_difference(const Picture &a, const Picture &b)
{
    // For 320x240, 76800 luma bytes and 38400 chroma bytes are compared. Both pictures are read at
    // a's size, so b must be at least as large.
    const size_t luma = static_cast<size_t>(a.width) * a.height;
    int worst = 0;
    for (size_t i = 0; i < luma; ++i)
        worst = std::max(worst, std::abs(a.y[i] - b.y[i]));
    for (size_t i = 0; i < luma / 2; ++i)
        worst = std::max(worst, std::abs(a.uv[i] - b.uv[i]));
    return worst;
}

// Whether the sensor's marker (black edge, white centre), `side_x` by `side_y` pixels
// now, sits in the given corner of the picture's luma.
bool marker_in_corner(const Picture &p, RK_U32 side_x, RK_U32 side_y, bool right, bool bottom)
{
    auto at = [&](RK_U32 from_left, RK_U32 from_top) {
        // Offsets count inward from the chosen corner. For a width of 640 and the right corner,
        // offset 8 maps to x = 631.
        const RK_U32 x = right ? p.width - 1 - from_left : from_left;
        const RK_U32 y = bottom ? p.height - 1 - from_top : from_top;
        return p.y[static_cast<size_t>(y) * p.width + x];
    };
    // One eighth of the side inward lies on the black edge and one half on the white centre. Both
    // samples must fall inside the picture, so the side must stay below twice the picture size.
    return at(side_x / 8, side_y / 8) < 40 && at(side_x / 2, side_y / 2) > 200;
}

TEST_F(ProcessingGroupWrapper, FourChannelsScaleACameraFrameToFourSizesAsLibyuvDoes)
{
    camera_up();
    auto record = make_record(4, kCamW, kCamH);
    // Channel 0 keeps the defaults: the input's size.
    const SIZE_S sizes[VPSS_MAX_CHN_NUM] = {{kCamW, kCamH}, {1280, 720}, {720, 1280}, {320, 240}};
    for (VPSS_CHN chn = 1; chn < VPSS_MAX_CHN_NUM; ++chn) {
        record->vpss.chn_attr[chn].u32Width = sizes[chn].u32Width;
        record->vpss.chn_attr[chn].u32Height = sizes[chn].u32Height;
    }
    ASSERT_EQ(rockit_create_vpss(&record->vpss), 0);
    VIDEO_FRAME_INFO_S input{};
    ASSERT_EQ(RK_MPI_VI_GetChnFrame(0, 1, &input, test_wait::kDeadlineMs), RK_SUCCESS);
    // The camera frame is sent straight to the group's pipe 0 rather than bound, so each channel's
    // output comes from this one known input.
    ASSERT_EQ(RK_MPI_VPSS_SendFrame(kGrp, 0, &input, test_wait::kDeadlineMs), RK_SUCCESS);
    const Picture in = picture_of(input);
    // The marker's side at the sensor's size; each channel's side is scaled from it below.
    const RK_U32 marker = mpi_test_sensor_marker_side(kCamW, kCamH);
    for (VPSS_CHN chn = 0; chn < VPSS_MAX_CHN_NUM; ++chn) {
        const RK_U32 w = sizes[chn].u32Width, h = sizes[chn].u32Height;
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        VIDEO_FRAME_INFO_S frame{};
        ASSERT_EQ(RK_MPI_VPSS_GetChnFrame(kGrp, chn, &frame, test_wait::kDeadlineMs), RK_SUCCESS);
        // The same time reference shows that the output came from this input and not from a later
        // picture.
        EXPECT_EQ(frame.stVFrame.u32TimeRef, input.stVFrame.u32TimeRef);
        EXPECT_EQ(frame.stVFrame.enPixelFormat, RK_FMT_YUV420SP);
        ASSERT_EQ(frame.stVFrame.u32Width, w);
        ASSERT_EQ(frame.stVFrame.u32Height, h);
        // NV12 takes w*h*3/2 bytes: 115200 for 320x240, with the chroma starting at 76800.
        std::vector<RK_U8> expected(static_cast<size_t>(w) * h * 3 / 2);
        RK_U8 *expected_uv = expected.data() + static_cast<size_t>(w) * h;
        // The reference scale reads the camera frame with a stride of kCamW, so it assumes rows of
        // exactly that width.
        libyuv::NV12Scale(in.y, kCamW, in.uv, kCamW, kCamW, kCamH, expected.data(), w, expected_uv,
                          w, w, h, libyuv::kFilterBilinear);
        const Picture out = picture_of(frame);
        EXPECT_LE(max_level_difference(out, Picture{expected.data(), expected_uv, w, h}), 2);
        // The multiplication comes before the division, so for 320 wide the side is marker * 320 /
        // 1920 with a single truncation.
        EXPECT_TRUE(marker_in_corner(out, marker * w / kCamW, marker * h / kCamH, false, false));
        EXPECT_EQ(RK_MPI_VPSS_ReleaseChnFrame(kGrp, chn, &frame), RK_SUCCESS);
    }
    EXPECT_EQ(RK_MPI_VI_ReleaseChnFrame(0, 1, &input), RK_SUCCESS);
}

// Channels 0 to 3: as is, mirrored, flipped, both.
std::unique_ptr<ROCKIT_CTX_S> oriented_record(RK_U32 width, RK_U32 height)
{
    auto record = make_record(4, width, height);
    // Channel 0 keeps the defaults, so it is the unmirrored, unflipped reference.
    record->vpss.chn_attr[1].bMirror = RK_TRUE;
    record->vpss.chn_attr[2].bFlip = RK_TRUE;
    record->vpss.chn_attr[3].bMirror = record->vpss.chn_attr[3].bFlip = RK_TRUE;
    return record;
}

TEST_F(ProcessingGroupWrapper, MirrorAndFlipMoveTheCamerasCornerMarker)
{
    camera_up();
    const RK_U32 w = 640, h = 360;
    const auto record = oriented_record(w, h);
    ASSERT_EQ(rockit_create_vpss(&record->vpss), 0);
    const MPP_CHN_S camera{RK_ID_VI, 0, 1}, group{RK_ID_VPSS, kGrp, 0};
    // Bound rather than sent: the frames here come from the camera as it runs.
    ASSERT_EQ(RK_MPI_SYS_Bind(&camera, &group), RK_SUCCESS);
    const RK_U32 marker = mpi_test_sensor_marker_side(kCamW, kCamH);
    const RK_U32 side_x = marker * w / kCamW, side_y = marker * h / kCamH;
    const struct {
        bool right, bottom;
    } corners[VPSS_MAX_CHN_NUM] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (VPSS_CHN chn = 0; chn < VPSS_MAX_CHN_NUM; ++chn) {
        SCOPED_TRACE(chn);
        VIDEO_FRAME_INFO_S frame{};
        ASSERT_EQ(RK_MPI_VPSS_GetChnFrame(kGrp, chn, &frame, test_wait::kDeadlineMs), RK_SUCCESS);
        const Picture out = picture_of(frame);
        // marker_in_corner indexes by the width, so a wrong width must stop the test before it
        // reads.
        ASSERT_EQ(out.width, w);
        // The marker must be in exactly one corner, the one matching the channel.
        for (int corner = 0; corner < VPSS_MAX_CHN_NUM; ++corner)
            EXPECT_EQ(marker_in_corner(out, side_x, side_y, corners[corner].right,
                                       corners[corner].bottom),
                      corner == chn)
                << "corner " << corner;
        EXPECT_EQ(RK_MPI_VPSS_ReleaseChnFrame(kGrp, chn, &frame), RK_SUCCESS);
    }
}

TEST_F(ProcessingGroupWrapper, MirrorAndFlipAreExactReflectionsOfTheSamePicture)
{
    camera_up();
    const RK_U32 w = 320, h = 180;
    const auto record = oriented_record(w, h);
    ASSERT_EQ(rockit_create_vpss(&record->vpss), 0);
    VIDEO_FRAME_INFO_S input{};
    ASSERT_EQ(RK_MPI_VI_GetChnFrame(0, 1, &input, test_wait::kDeadlineMs), RK_SUCCESS);
    ASSERT_EQ(RK_MPI_VPSS_SendFrame(kGrp, 0, &input, test_wait::kDeadlineMs), RK_SUCCESS);
    // All four frames are held at once so each can be compared with channel 0's frame from the
    // same input.
    VIDEO_FRAME_INFO_S frames[VPSS_MAX_CHN_NUM] = {};
    for (VPSS_CHN chn = 0; chn < VPSS_MAX_CHN_NUM; ++chn)
        ASSERT_EQ(RK_MPI_VPSS_GetChnFrame(kGrp, chn, &frames[chn], test_wait::kDeadlineMs),
                  RK_SUCCESS);
    const Picture plain = picture_of(frames[0]);
    for (VPSS_CHN chn = 1; chn < VPSS_MAX_CHN_NUM; ++chn) {
        SCOPED_TRACE(chn);
        const Picture out = picture_of(frames[chn]);
        // Channel 1 is mirrored only, channel 2 flipped only, and channel 3 both.
        const bool mirror = chn != 2, flip = chn != 1;
        int luma_wrong = 0, chroma_wrong = 0;
        for (RK_U32 y = 0; y < h; ++y) {
            const RK_U32 from_y = flip ? h - 1 - y : y;
            for (RK_U32 x = 0; x < w; ++x) {
                const RK_U32 from_x = mirror ? w - 1 - x : x;
                luma_wrong += out.y[y * w + x] != plain.y[from_y * w + from_x];
            }
        }
        // Chroma moves in Cb Cr pairs, one per two by two pixels.
        for (RK_U32 y = 0; y < h / 2; ++y) {
            const RK_U32 from_y = flip ? h / 2 - 1 - y : y;
            for (RK_U32 x = 0; x < w; x += 2) {
                // Pairs move whole. For w = 320, x = 0 reads offsets 318 and 319, the last Cb Cr
                // pair; a byte-wise mirror would swap Cb and Cr.
                const RK_U32 from_x = mirror ? w - 2 - x : x;
                chroma_wrong += out.uv[y * w + x] != plain.uv[from_y * w + from_x];
                chroma_wrong += out.uv[y * w + x + 1] != plain.uv[from_y * w + from_x + 1];
            }
        }
        EXPECT_EQ(luma_wrong, 0);
        EXPECT_EQ(chroma_wrong, 0);
    }
    // Every channel frame is released, then the input the camera gave.
    for (VPSS_CHN chn = 0; chn < VPSS_MAX_CHN_NUM; ++chn)
        EXPECT_EQ(RK_MPI_VPSS_ReleaseChnFrame(kGrp, chn, &frames[chn]), RK_SUCCESS);
    EXPECT_EQ(RK_MPI_VI_ReleaseChnFrame(0, 1, &input), RK_SUCCESS);
}

} // namespace
