// Processing groups of the media framework stand-in: the calls' state rules and codes.

#include "fault_inject.h"
#include "mpi_test_util.h"
#include "mpi_testing.h"
#include "mpi_vpss_test_util.h"
#include "mpi_vpss_testing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// Group id used by every test here. The lifecycle test also creates group 0 beside it and the
// null-record test names kGrp + 1, so neither may equal kGrp.
constexpr VPSS_GRP kGrp = 3;

class VpssCalls : public MediaFrameworkTest {};

// Every call with records that are fine, so only the ids and the state decide.
struct Call {
    // Both the label in failure traces and the key that fault_inject matches to pick the call that
    // returns the injected code.
    const char *name;
    // Whether the call takes a channel id, so the channel-range checks apply to it.
    bool per_channel;
    // Takes a group and a channel id; the per-group calls ignore the channel.
    std::function<RK_S32(VPSS_GRP, VPSS_CHN)> call;
};

// The records are function statics because the lambdas capture nothing and can name only statics,
// and they outlive each call. got_attr and frame are written by the Get calls and shared by all of
// them.
std::vector<Call> every_call()
{
    static const VPSS_GRP_ATTR_S grp_attr = test_vpss_grp_attr(1920, 1080);
    static const VPSS_CHN_ATTR_S chn_attr = test_vpss_chn_attr(640, 360, 2);
    static VPSS_CHN_ATTR_S got_attr;
    // Zero-filled. No call in the first test gets as far as reading it, since each one is expected
    // to fail on its ids, the missing group or the stopped framework.
    static VIDEO_FRAME_INFO_S frame;
    return {
        {"RK_MPI_VPSS_CreateGrp", false,
         [](VPSS_GRP g, VPSS_CHN) { return RK_MPI_VPSS_CreateGrp(g, &grp_attr); }},
        {"RK_MPI_VPSS_DestroyGrp", false,
         [](VPSS_GRP g, VPSS_CHN) { return RK_MPI_VPSS_DestroyGrp(g); }},
        {"RK_MPI_VPSS_StartGrp", false,
         [](VPSS_GRP g, VPSS_CHN) { return RK_MPI_VPSS_StartGrp(g); }},
        {"RK_MPI_VPSS_StopGrp", false, [](VPSS_GRP g, VPSS_CHN) { return RK_MPI_VPSS_StopGrp(g); }},
        {"RK_MPI_VPSS_SetChnAttr", true,
         [](VPSS_GRP g, VPSS_CHN c) { return RK_MPI_VPSS_SetChnAttr(g, c, &chn_attr); }},
        {"RK_MPI_VPSS_GetChnAttr", true,
         [](VPSS_GRP g, VPSS_CHN c) { return RK_MPI_VPSS_GetChnAttr(g, c, &got_attr); }},
        {"RK_MPI_VPSS_EnableChn", true,
         [](VPSS_GRP g, VPSS_CHN c) { return RK_MPI_VPSS_EnableChn(g, c); }},
        {"RK_MPI_VPSS_DisableChn", true,
         [](VPSS_GRP g, VPSS_CHN c) { return RK_MPI_VPSS_DisableChn(g, c); }},
        {"RK_MPI_VPSS_EnableBackupFrame", false,
         [](VPSS_GRP g, VPSS_CHN) { return RK_MPI_VPSS_EnableBackupFrame(g); }},
        {"RK_MPI_VPSS_DisableBackupFrame", false,
         [](VPSS_GRP g, VPSS_CHN) { return RK_MPI_VPSS_DisableBackupFrame(g); }},
        {"RK_MPI_VPSS_SendFrame", false,
         [](VPSS_GRP g, VPSS_CHN) { return RK_MPI_VPSS_SendFrame(g, 0, &frame, 0); }},
        {"RK_MPI_VPSS_GetChnFrame", true,
         [](VPSS_GRP g, VPSS_CHN c) { return RK_MPI_VPSS_GetChnFrame(g, c, &frame, 0); }},
        {"RK_MPI_VPSS_ReleaseChnFrame", true,
         [](VPSS_GRP g, VPSS_CHN c) { return RK_MPI_VPSS_ReleaseChnFrame(g, c, &frame); }},
    };
}

// For each call, an injected code wins over everything, even the missing group. Ids out of range
// on either side come next, then the missing group. After RK_MPI_SYS_Exit every call, CreateGrp
// included, reports NOTREADY even with valid ids.
TEST_F(VpssCalls, EveryCallChecksFaultFrameworkIdsAndGroupInThatOrder)
{
    for (const Call &c : every_call()) {
        SCOPED_TRACE(c.name);
        // The injected code is used up by this one call; fault_pending being 0 afterwards shows no
        // injected code is left over.
        fault_inject(c.name, 0x1234);
        EXPECT_EQ(c.call(kGrp, 0), 0x1234);
        EXPECT_EQ(fault_pending(), 0u);
        // -1 and VPSS_MAX_GRP_NUM are the ids just outside 0 to VPSS_MAX_GRP_NUM - 1.
        EXPECT_EQ(c.call(-1, 0), RK_ERR_VPSS_INVALID_GRPID);
        EXPECT_EQ(c.call(VPSS_MAX_GRP_NUM, 0), RK_ERR_VPSS_INVALID_GRPID);
        if (c.per_channel) {
            EXPECT_EQ(c.call(kGrp, -1), RK_ERR_VPSS_INVALID_CHNID);
            EXPECT_EQ(c.call(kGrp, VPSS_MAX_CHN_NUM), RK_ERR_VPSS_INVALID_CHNID);
        }
        // CreateGrp is left out because on a missing group it would succeed and create kGrp,
        // changing what every later call in the list sees.
        if (std::string(c.name) != "RK_MPI_VPSS_CreateGrp") {
            EXPECT_EQ(c.call(kGrp, 0), RK_ERR_VPSS_UNEXIST);
        }
    }
    // Brings the framework down mid-test. No group exists at this point, so NOTREADY rather than
    // UNEXIST shows that the framework check runs before the group lookup.
    ASSERT_EQ(RK_MPI_SYS_Exit(), RK_SUCCESS);
    for (const Call &c : every_call()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(kGrp, 0), RK_ERR_VPSS_NOTREADY);
    }
}

// The group is created first so the calls reach their record checks on a live group. The null
// CreateGrp on kGrp + 1 must add no group, hence the count of 1 at the end.
TEST_F(VpssCalls, NullRecordsAreRefused)
{
    const VPSS_GRP_ATTR_S attr = test_vpss_grp_attr(1920, 1080);
    ASSERT_EQ(RK_MPI_VPSS_CreateGrp(kGrp, &attr), RK_SUCCESS);
    EXPECT_EQ(RK_MPI_VPSS_CreateGrp(kGrp + 1, nullptr), RK_ERR_VPSS_NULL_PTR);
    EXPECT_EQ(RK_MPI_VPSS_SetChnAttr(kGrp, 0, nullptr), RK_ERR_VPSS_NULL_PTR);
    EXPECT_EQ(RK_MPI_VPSS_GetChnAttr(kGrp, 0, nullptr), RK_ERR_VPSS_NULL_PTR);
    EXPECT_EQ(RK_MPI_VPSS_SendFrame(kGrp, 0, nullptr, 0), RK_ERR_VPSS_NULL_PTR);
    EXPECT_EQ(RK_MPI_VPSS_GetChnFrame(kGrp, 0, nullptr, 0), RK_ERR_VPSS_NULL_PTR);
    EXPECT_EQ(RK_MPI_VPSS_ReleaseChnFrame(kGrp, 0, nullptr), RK_ERR_VPSS_NULL_PTR);
    EXPECT_EQ(mpi_test_vpss_groups_alive(), 1);
}

// Each step runs on the state the earlier ones left, checking its code and the counts of live
// groups and running workers. A group is created once, stops only when started, starts only when
// created and stopped, and is destroyed only when stopped. Its id is free again after destroy. A
// started group has one worker, and creating another group leaves that count alone.
TEST_F(VpssCalls, GroupGoesCreatedStartedStoppedDestroyed)
{
    const VPSS_GRP_ATTR_S attr = test_vpss_grp_attr(1920, 1080);
    struct Step {
        const char *what;
        std::function<RK_S32()> call;
        RK_S32 expected;
        int groups;  // alive after the step
        int workers; // running after the step
    };
    const Step steps[] = {
        {"create", [&] { return RK_MPI_VPSS_CreateGrp(kGrp, &attr); }, RK_SUCCESS, 1, 0},
        {"create again", [&] { return RK_MPI_VPSS_CreateGrp(kGrp, &attr); }, RK_ERR_VPSS_EXIST, 1,
         0},
        {"stop before start", [] { return RK_MPI_VPSS_StopGrp(kGrp); }, RK_ERR_VPSS_NOT_PERM, 1, 0},
        {"start", [] { return RK_MPI_VPSS_StartGrp(kGrp); }, RK_SUCCESS, 1, 1},
        {"start again", [] { return RK_MPI_VPSS_StartGrp(kGrp); }, RK_ERR_VPSS_NOT_PERM, 1, 1},
        {"destroy while started", [] { return RK_MPI_VPSS_DestroyGrp(kGrp); }, RK_ERR_VPSS_NOT_PERM,
         1, 1},
        {"another group", [&] { return RK_MPI_VPSS_CreateGrp(0, &attr); }, RK_SUCCESS, 2, 1},
        {"stop", [] { return RK_MPI_VPSS_StopGrp(kGrp); }, RK_SUCCESS, 2, 0},
        {"stop again", [] { return RK_MPI_VPSS_StopGrp(kGrp); }, RK_ERR_VPSS_NOT_PERM, 2, 0},
        {"start after stop", [] { return RK_MPI_VPSS_StartGrp(kGrp); }, RK_SUCCESS, 2, 1},
        {"stop once more", [] { return RK_MPI_VPSS_StopGrp(kGrp); }, RK_SUCCESS, 2, 0},
        {"destroy", [] { return RK_MPI_VPSS_DestroyGrp(kGrp); }, RK_SUCCESS, 1, 0},
        {"destroy again", [] { return RK_MPI_VPSS_DestroyGrp(kGrp); }, RK_ERR_VPSS_UNEXIST, 1, 0},
        {"start a destroyed group", [] { return RK_MPI_VPSS_StartGrp(kGrp); }, RK_ERR_VPSS_UNEXIST,
         1, 0},
        {"create anew", [&] { return RK_MPI_VPSS_CreateGrp(kGrp, &attr); }, RK_SUCCESS, 2, 0},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(step.call(), step.expected);
        EXPECT_EQ(mpi_test_vpss_groups_alive(), step.groups);
        EXPECT_EQ(mpi_test_vpss_workers_running(), step.workers);
    }
}

// Channel 1 of a never-started group. Attributes must come before enabling and are taken only
// while the channel is disabled. Enable and disable each succeed once per change of state. The
// steps run in order.
TEST_F(VpssCalls, ChannelTakesAttributesWhileDisabledAndEnablesOnce)
{
    const VPSS_GRP_ATTR_S grp = test_vpss_grp_attr(1920, 1080);
    // Fields away from the defaults (RGB output, mirror, 30 to 10) so the read-back proves each
    // one was stored, not defaulted.
    VPSS_CHN_ATTR_S attr = test_vpss_chn_attr(640, 360, 3);
    attr.enPixelFormat = RK_FMT_RGB888;
    attr.bMirror = RK_TRUE;
    attr.stFrameRate = FRAME_RATE_CTRL_S{30, 10};
    VPSS_CHN_ATTR_S got{};
    VIDEO_FRAME_INFO_S frame{};
    const TestPicture picture(64, 64, 16, 128, 128);
    // A valid picture. With the group not started it is refused as NOT_PERM, and releasing it
    // gives ILLEGAL_PARAM because the channel never handed it out.
    const VIDEO_FRAME_INFO_S input = picture.frame(0);
    struct Step {
        const char *what;
        std::function<RK_S32()> call;
        RK_S32 expected;
    };
    const Step steps[] = {
        {"create", [&] { return RK_MPI_VPSS_CreateGrp(kGrp, &grp); }, RK_SUCCESS},
        {"attributes before any", [&] { return RK_MPI_VPSS_GetChnAttr(kGrp, 1, &got); },
         RK_ERR_VPSS_NOT_CONFIG},
        {"enable before attributes", [] { return RK_MPI_VPSS_EnableChn(kGrp, 1); },
         RK_ERR_VPSS_NOT_CONFIG},
        {"disable before enable", [] { return RK_MPI_VPSS_DisableChn(kGrp, 1); },
         RK_ERR_VPSS_NOT_PERM},
        {"frame of a disabled channel", [&] { return RK_MPI_VPSS_GetChnFrame(kGrp, 1, &frame, 0); },
         RK_ERR_VPSS_NOT_PERM},
        {"set", [&] { return RK_MPI_VPSS_SetChnAttr(kGrp, 1, &attr); }, RK_SUCCESS},
        {"read back", [&] { return RK_MPI_VPSS_GetChnAttr(kGrp, 1, &got); }, RK_SUCCESS},
        {"enable", [] { return RK_MPI_VPSS_EnableChn(kGrp, 1); }, RK_SUCCESS},
        {"enable again", [] { return RK_MPI_VPSS_EnableChn(kGrp, 1); }, RK_ERR_VPSS_EXIST},
        {"set while enabled", [&] { return RK_MPI_VPSS_SetChnAttr(kGrp, 1, &attr); },
         RK_ERR_VPSS_NOT_PERM},
        {"no frame yet", [&] { return RK_MPI_VPSS_GetChnFrame(kGrp, 1, &frame, 0); },
         RK_ERR_VPSS_BUF_EMPTY},
        {"send before start", [&] { return RK_MPI_VPSS_SendFrame(kGrp, 0, &input, 0); },
         RK_ERR_VPSS_NOT_PERM},
        {"release a frame never taken",
         [&] { return RK_MPI_VPSS_ReleaseChnFrame(kGrp, 1, &input); }, RK_ERR_VPSS_ILLEGAL_PARAM},
        {"backup on", [] { return RK_MPI_VPSS_EnableBackupFrame(kGrp); }, RK_SUCCESS},
        {"backup off", [] { return RK_MPI_VPSS_DisableBackupFrame(kGrp); }, RK_SUCCESS},
        {"disable", [] { return RK_MPI_VPSS_DisableChn(kGrp, 1); }, RK_SUCCESS},
        {"disable again", [] { return RK_MPI_VPSS_DisableChn(kGrp, 1); }, RK_ERR_VPSS_NOT_PERM},
        {"set once disabled", [&] { return RK_MPI_VPSS_SetChnAttr(kGrp, 1, &attr); }, RK_SUCCESS},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(step.call(), step.expected);
    }
    // got was last written by the read-back step, which comes after the refused first read, so it
    // must match the set record byte for byte.
    EXPECT_EQ(memcmp(&got, &attr, sizeof(attr)), 0);
}

// Each case changes one field of the defaults with a 4096 x 4096 maximum, creates kGrp, checks
// whether a group came alive and destroys it again.
TEST_F(VpssCalls, GroupAttributesAreChecked)
{
    struct Case {
        const char *what;
        std::function<void(VPSS_GRP_ATTR_S *)> change;
        RK_S32 expected;
    };
    const Case cases[] = {
        {"the wrapper's defaults", [](VPSS_GRP_ATTR_S *) {}, RK_SUCCESS},
        {"largest maximum", [](VPSS_GRP_ATTR_S *a) { a->u32MaxW = a->u32MaxH = VPSS_MAX_SIDE; },
         RK_SUCCESS},
        {"maximum too wide", [](VPSS_GRP_ATTR_S *a) { a->u32MaxW = VPSS_MAX_SIDE + 1; },
         RK_ERR_VPSS_ILLEGAL_PARAM},
        {"no maximum height", [](VPSS_GRP_ATTR_S *a) { a->u32MaxH = 0; },
         RK_ERR_VPSS_ILLEGAL_PARAM},
        {"RGB input", [](VPSS_GRP_ATTR_S *a) { a->enPixelFormat = RK_FMT_BGRA8888; },
         RK_ERR_VPSS_NOT_SUPPORT},
        {"compressed input", [](VPSS_GRP_ATTR_S *a) { a->enCompressMode = COMPRESS_AFBC_16x16; },
         RK_ERR_VPSS_NOT_SUPPORT},
        {"halving the rate",
         [](VPSS_GRP_ATTR_S *a) {
             a->stFrameRate = {30, 15};
         },
         RK_SUCCESS},
        {"more out than in",
         [](VPSS_GRP_ATTR_S *a) {
             // 15 in, 30 out: more out than in is refused, while halving passes.
             a->stFrameRate = {15, 30};
         },
         RK_ERR_VPSS_ILLEGAL_PARAM},
        {"negative rate",
         [](VPSS_GRP_ATTR_S *a) {
             // The defaults carry -1 on both sides and are accepted, so -1 is allowed where -2 is
             // not.
             a->stFrameRate = {-2, -1};
         },
         RK_ERR_VPSS_ILLEGAL_PARAM},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        VPSS_GRP_ATTR_S attr = test_vpss_grp_attr(4096, 4096);
        c.change(&attr);
        EXPECT_EQ(RK_MPI_VPSS_CreateGrp(kGrp, &attr), c.expected);
        EXPECT_EQ(mpi_test_vpss_groups_alive(), c.expected == RK_SUCCESS ? 1 : 0);
        // The return is ignored: after a refused create this gives UNEXIST, and either way the
        // next case finds kGrp free.
        RK_MPI_VPSS_DestroyGrp(kGrp);
    }
}

// Channel 2 of a created, never-started group with a 1280 x 720 maximum. Each case changes one
// field of a 640 x 360, two-buffer record. The channel is never enabled, so SetChnAttr may be
// repeated across cases.
TEST_F(VpssCalls, ChannelAttributesAreCheckedAgainstTheGroupsMaximum)
{
    const VPSS_GRP_ATTR_S grp = test_vpss_grp_attr(1280, 720);
    ASSERT_EQ(RK_MPI_VPSS_CreateGrp(kGrp, &grp), RK_SUCCESS);
    struct Case {
        const char *what;
        std::function<void(VPSS_CHN_ATTR_S *)> change;
        RK_S32 expected;
    };
    // 1282 and 722 are even, so they fail on the maximum alone; 641 fits the maximum and fails
    // only for being odd. A width and height of 0 together are accepted, but a height of 0 alone
    // is not.
    const Case cases[] = {
        {"a smaller picture", [](VPSS_CHN_ATTR_S *) {}, RK_SUCCESS},
        {"the group's maximum", [](VPSS_CHN_ATTR_S *a) { *a = test_vpss_chn_attr(1280, 720, 1); },
         RK_SUCCESS},
        {"the input's size", [](VPSS_CHN_ATTR_S *a) { a->u32Width = a->u32Height = 0; },
         RK_SUCCESS},
        {"wider than the maximum", [](VPSS_CHN_ATTR_S *a) { a->u32Width = 1282; },
         RK_ERR_VPSS_ILLEGAL_PARAM},
        {"taller than the maximum", [](VPSS_CHN_ATTR_S *a) { a->u32Height = 722; },
         RK_ERR_VPSS_ILLEGAL_PARAM},
        {"odd width", [](VPSS_CHN_ATTR_S *a) { a->u32Width = 641; }, RK_ERR_VPSS_ILLEGAL_PARAM},
        {"width without height", [](VPSS_CHN_ATTR_S *a) { a->u32Height = 0; },
         RK_ERR_VPSS_ILLEGAL_PARAM},
        {"no buffer", [](VPSS_CHN_ATTR_S *a) { a->u32FrameBufCnt = 0; }, RK_ERR_VPSS_ILLEGAL_PARAM},
        {"most buffers", [](VPSS_CHN_ATTR_S *a) { a->u32FrameBufCnt = VPSS_MAX_BUF_CNT; },
         RK_SUCCESS},
        {"too many buffers", [](VPSS_CHN_ATTR_S *a) { a->u32FrameBufCnt = VPSS_MAX_BUF_CNT + 1; },
         RK_ERR_VPSS_ILLEGAL_PARAM},
        {"too deep", [](VPSS_CHN_ATTR_S *a) { a->u32Depth = VPSS_MAX_BUF_CNT + 1; },
         RK_ERR_VPSS_ILLEGAL_PARAM},
        {"each RGB format", [](VPSS_CHN_ATTR_S *a) { a->enPixelFormat = RK_FMT_ABGR8888; },
         RK_SUCCESS},
        {"NV21", [](VPSS_CHN_ATTR_S *a) { a->enPixelFormat = RK_FMT_YUV420SP_VU; },
         RK_ERR_VPSS_NOT_SUPPORT},
        {"compressed", [](VPSS_CHN_ATTR_S *a) { a->enCompressMode = COMPRESS_AFBC_16x16; },
         RK_ERR_VPSS_NOT_SUPPORT},
        {"pass-through", [](VPSS_CHN_ATTR_S *a) { a->enChnMode = VPSS_CHN_MODE_PASSTHROUGH; },
         RK_ERR_VPSS_NOT_SUPPORT},
        {"letterbox", [](VPSS_CHN_ATTR_S *a) { a->stAspectRatio.enMode = 1; },
         RK_ERR_VPSS_NOT_SUPPORT},
        {"a third of the rate",
         [](VPSS_CHN_ATTR_S *a) {
             a->stFrameRate = {30, 10};
         },
         RK_SUCCESS},
        {"more out than in",
         [](VPSS_CHN_ATTR_S *a) {
             a->stFrameRate = {10, 30};
         },
         RK_ERR_VPSS_ILLEGAL_PARAM},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        VPSS_CHN_ATTR_S attr = test_vpss_chn_attr(640, 360, 2);
        c.change(&attr);
        EXPECT_EQ(RK_MPI_VPSS_SetChnAttr(kGrp, 2, &attr), c.expected);
    }
}

// A started 1280 x 720 group with no channels. Each case changes one field of a frame from the 640
// x 360 or the 1920 x 1080 picture and sends it on pipe 0.
TEST_F(VpssCalls, InputPicturesAreCheckedBeforeTheyAreCopied)
{
    const TestPicture small(640, 360, 16, 128, 128);
    const TestPicture big(1920, 1080, 16, 128, 128);
    // Counted after both pictures are allocated and before the group exists, so the final check
    // covers the group's set-up and every send.
    const size_t blocks = mpi_test_block_count();
    ASSERT_EQ(test_vpss_up(kGrp, test_vpss_grp_attr(1280, 720), {}), RK_SUCCESS);
    struct Case {
        const char *what;
        const TestPicture &picture;
        std::function<void(VIDEO_FRAME_S *)> change;
        RK_S32 expected;
    };
    // The small picture's block holds 640 * 360 * 3 / 2 = 345600 bytes. 362 rows at stride 640,
    // with their half-height chroma, need 347520, so that case runs past the block's end. A stride
    // of 0x7fffffff is far past it, and the made-up handle was never allocated.
    const Case cases[] = {
        {"a picture that fits", small, [](VIDEO_FRAME_S *) {}, RK_SUCCESS},
        {"strides left 0", small, [](VIDEO_FRAME_S *f) { f->u32VirWidth = f->u32VirHeight = 0; },
         RK_SUCCESS},
        {"above the group's maximum", big, [](VIDEO_FRAME_S *) {}, RK_ERR_VPSS_ILLEGAL_PARAM},
        {"RGB", small, [](VIDEO_FRAME_S *f) { f->enPixelFormat = RK_FMT_BGRA8888; },
         RK_ERR_VPSS_NOT_SUPPORT},
        {"compressed", small, [](VIDEO_FRAME_S *f) { f->enCompressMode = COMPRESS_AFBC_16x16; },
         RK_ERR_VPSS_NOT_SUPPORT},
        {"odd height", small, [](VIDEO_FRAME_S *f) { f->u32Height = 359; },
         RK_ERR_VPSS_ILLEGAL_PARAM},
        {"empty", small, [](VIDEO_FRAME_S *f) { f->u32Width = 0; }, RK_ERR_VPSS_ILLEGAL_PARAM},
        {"stride below the width", small, [](VIDEO_FRAME_S *f) { f->u32VirWidth = 320; },
         RK_ERR_VPSS_ILLEGAL_PARAM},
        {"rows past the block's end", small, [](VIDEO_FRAME_S *f) { f->u32VirHeight = 362; },
         RK_ERR_VPSS_ILLEGAL_PARAM},
        {"stride past the block's end", small,
         [](VIDEO_FRAME_S *f) { f->u32VirWidth = 0x7fffffff; }, RK_ERR_VPSS_ILLEGAL_PARAM},
        {"no block", small, [](VIDEO_FRAME_S *f) { f->pMbBlk = MB_INVALID_HANDLE; },
         RK_ERR_VPSS_ILLEGAL_PARAM},
        {"a made-up block", small,
         [](VIDEO_FRAME_S *f) { f->pMbBlk = reinterpret_cast<MB_BLK>(0x77777); },
         RK_ERR_VPSS_ILLEGAL_PARAM},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        VIDEO_FRAME_INFO_S frame = c.picture.frame(0);
        c.change(&frame.stVFrame);
        EXPECT_EQ(RK_MPI_VPSS_SendFrame(kGrp, 0, &frame, -1), c.expected);
    }
    const VIDEO_FRAME_INFO_S frame = small.frame(0);
    EXPECT_EQ(RK_MPI_VPSS_SendFrame(kGrp, 1, &frame, -1), RK_ERR_VPSS_ILLEGAL_PARAM); // pipe 1
    EXPECT_EQ(mpi_test_block_count(), blocks); // a group without channels makes nothing
}

} // namespace
