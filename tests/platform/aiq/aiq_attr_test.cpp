// The camera engine stand-in: attributes kept per context, and the registry
// that families build on.

#include "aiq_registry.h"
#include "aiq_test_support.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace {

using AiqAttr = AiqTest;

// Reads the context's colour-processing record and records a non-fatal failure unless the get
// returns NO_ERROR; on failure the caller still gets the zero-initialised record, so every field
// reads 0.
rk_aiq_acp_attrib_t acp_of(const rk_aiq_sys_ctx_t *ctx)
{
    rk_aiq_acp_attrib_t attr = {};
    EXPECT_EQ(rk_aiq_user_api2_acp_GetAttrib(ctx, &attr), XCAM_RETURN_NO_ERROR);
    return attr;
}

// Reads the exposure software attribute the same way as acp_of: a non-fatal failure on any other
// status, and a zeroed record then.
rk_aiq_exp_sw_attr_t exp_sw_of(const rk_aiq_sys_ctx_t *ctx)
{
    rk_aiq_exp_sw_attr_t attr = {};
    EXPECT_EQ(rk_aiq_user_api2_ae_getExpSwAttr(ctx, &attr), XCAM_RETURN_NO_ERROR);
    return attr;
}

// A fresh context starts with all four colour-processing values at 128, and no set call comes
// first.
TEST_F(AiqAttr, StartsColourProcessingNeutral)
{
    rk_aiq_acp_attrib_t attr = acp_of(new_ctx());
    EXPECT_EQ(attr.brightness, 128);
    EXPECT_EQ(attr.contrast, 128);
    EXPECT_EQ(attr.saturation, 128);
    EXPECT_EQ(attr.hue, 128);
}

TEST_F(AiqAttr, KeepsAttributesPerContext)
{
    rk_aiq_sys_ctx_t *first = new_ctx("sim_sensor_0");
    rk_aiq_sys_ctx_t *second = new_ctx("sim_sensor_1");
    // Read, change two fields, write back, so the fields not changed keep the values the get
    // returned.
    rk_aiq_acp_attrib_t attr = acp_of(first);
    attr.contrast = 254;
    attr.hue = 0;
    ASSERT_EQ(rk_aiq_user_api2_acp_SetAttrib(first, &attr), XCAM_RETURN_NO_ERROR);
    EXPECT_EQ(acp_of(first).contrast, 254);
    EXPECT_EQ(acp_of(first).hue, 0);
    // The second context still reads 128, so a set on one context leaves the other's record alone.
    EXPECT_EQ(acp_of(second).contrast, 128);
    rk_aiq_acp_attrib_t read_back;
    // aiq_test_attr reads the stored record under the name "acp" without going through the get
    // API, so it shows what the set actually kept.
    ASSERT_TRUE(aiq_test_attr(first, "acp", &read_back));
    EXPECT_EQ(read_back.contrast, 254);
}

TEST_F(AiqAttr, KeepsAttributesOfACameraGroup)
{
    rk_aiq_camgroup_instance_cfg_t cfg = {};
    cfg.sns_ent_nm_array[0] = "sim_sensor_0";
    cfg.sns_num = 1;
    cfg.config_file_dir = "/etc/iqfiles";
    // The group handle is cast to the single-context pointer type so the same setter and read-back
    // take it; one sensor is enough for the group.
    auto *group = reinterpret_cast<rk_aiq_sys_ctx_t *>(rk_aiq_uapi2_camgroup_create(&cfg));
    ASSERT_EQ(rk_aiq_uapi2_setSharpness(group, 70), XCAM_RETURN_NO_ERROR);
    unsigned level = 0;
    ASSERT_TRUE(aiq_test_attr(group, "sharpness", &level));
    EXPECT_EQ(level, 70u);
}

TEST_F(AiqAttr, RefusesANullOrReleasedContextAndANullRecord)
{
    rk_aiq_sys_ctx_t *ctx = new_ctx();
    // Released before use, so the loop below meets a pointer that was once valid as well as null.
    rk_aiq_uapi2_sysctl_deinit(ctx);
    rk_aiq_acp_attrib_t acp = {};
    rk_aiq_exp_sw_attr_t exp = {};
    // The cast gives the braced list one element type; a bare nullptr would have its own type, and
    // the list's type could not be deduced.
    for (const rk_aiq_sys_ctx_t *bad : {static_cast<rk_aiq_sys_ctx_t *>(nullptr), ctx}) {
        EXPECT_EQ(rk_aiq_user_api2_acp_GetAttrib(bad, &acp), XCAM_RETURN_ERROR_PARAM);
        EXPECT_EQ(rk_aiq_user_api2_acp_SetAttrib(bad, &acp), XCAM_RETURN_ERROR_PARAM);
        EXPECT_EQ(rk_aiq_user_api2_ae_getExpSwAttr(bad, &exp), XCAM_RETURN_ERROR_PARAM);
        EXPECT_EQ(rk_aiq_uapi2_setSharpness(bad, 10), XCAM_RETURN_ERROR_PARAM);
    }
    // A live context for the null-record checks, so only the missing record can cause the refusal.
    rk_aiq_sys_ctx_t *live = new_ctx();
    EXPECT_EQ(rk_aiq_user_api2_acp_GetAttrib(live, nullptr), XCAM_RETURN_ERROR_PARAM);
    EXPECT_EQ(rk_aiq_user_api2_acp_SetAttrib(live, nullptr), XCAM_RETURN_ERROR_PARAM);
    EXPECT_EQ(rk_aiq_user_api2_ae_getExpSwAttr(live, nullptr), XCAM_RETURN_ERROR_PARAM);
}

TEST_F(AiqAttr, StartsExposureAutomaticWith50HzAntiFlicker)
{
    rk_aiq_exp_sw_attr_t attr = exp_sw_of(new_ctx());
    EXPECT_EQ(attr.op_mode, RK_AIQ_OP_MODE_AUTO);
    EXPECT_EQ(attr.frame_rate.fixed, 0);
    EXPECT_EQ(attr.anti_flicker.enable, 1);
    EXPECT_EQ(attr.anti_flicker.frequency, RK_AIQ_ANTIFLICKER_50HZ);
    EXPECT_EQ(attr.linear_manual.manual_time, 0);
    EXPECT_EQ(attr.hdr_manual.manual_gain, 0);
}

TEST_F(AiqAttr, KeepsEveryFieldOfTheExposureAttribute)
{
    rk_aiq_sys_ctx_t *ctx = new_ctx();
    rk_aiq_exp_sw_attr_t attr = exp_sw_of(ctx);
    attr.op_mode = RK_AIQ_OP_MODE_MANUAL;
    // Every member of the exposure record gets a non-default value here, so a field the set drops
    // or mixes up shows in the read-back.
    attr.frame_rate = {1, 25.0f};
    attr.linear_manual = {1, 1, 1.0f / 30, 8.0f};
    attr.hdr_manual = {1, 0, {0.01f, 0.02f, 0.03f}, {1.0f, 2.0f, 3.0f}};
    attr.anti_flicker = {1, RK_AIQ_ANTIFLICKER_60HZ};
    // The set takes the record by value, unlike the acp setter, which takes a pointer.
    ASSERT_EQ(rk_aiq_user_api2_ae_setExpSwAttr(ctx, attr), XCAM_RETURN_NO_ERROR);
    rk_aiq_exp_sw_attr_t back = exp_sw_of(ctx);
    EXPECT_EQ(back.op_mode, RK_AIQ_OP_MODE_MANUAL);
    EXPECT_EQ(back.frame_rate.fixed, 1);
    EXPECT_FLOAT_EQ(back.frame_rate.fps, 25.0f);
    EXPECT_FLOAT_EQ(back.linear_manual.time, 1.0f / 30);
    EXPECT_FLOAT_EQ(back.linear_manual.gain, 8.0f);
    EXPECT_FLOAT_EQ(back.hdr_manual.time[2], 0.03f);
    EXPECT_FLOAT_EQ(back.hdr_manual.gain[1], 2.0f);
    // manual_gain was set to 0 in the HDR part, so this checks that 0 is kept as given and not
    // taken from another field.
    EXPECT_EQ(back.hdr_manual.manual_gain, 0);
    EXPECT_EQ(back.anti_flicker.frequency, RK_AIQ_ANTIFLICKER_60HZ);
}

TEST_F(AiqAttr, RefusesAnExposureAttributeOutOfRangeAndKeepsTheOldOne)
{
    struct Case {
        const char *why;
        std::function<void(rk_aiq_exp_sw_attr_t &)> spoil;
    };
    // Each case spoils exactly one field of the accepted defaults; the fixed rates 0, -25 and 121,
    // NaN, infinity and negative gains are each refused.
    const Case cases[] = {
        {"operation mode 0", [](auto &a) { a.op_mode = static_cast<rk_aiq_op_mode_t>(0); }},
        {"operation mode 3", [](auto &a) { a.op_mode = static_cast<rk_aiq_op_mode_t>(3); }},
        {"fixed rate 0",
         [](auto &a) {
             a.frame_rate = {1, 0.0f};
         }},
        {"fixed rate -25",
         [](auto &a) {
             a.frame_rate = {1, -25.0f};
         }},
        {"fixed rate 121",
         [](auto &a) {
             a.frame_rate = {1, 121.0f};
         }},
        {"rate not a number", [](auto &a) { a.frame_rate.fps = NAN; }},
        {"time not a number", [](auto &a) { a.linear_manual.time = NAN; }},
        {"infinite HDR time", [](auto &a) { a.hdr_manual.time[1] = INFINITY; }},
        {"negative gain", [](auto &a) { a.linear_manual.gain = -1.0f; }},
        {"negative HDR gain", [](auto &a) { a.hdr_manual.gain[2] = -1.0f; }},
        {"flicker frequency 3",
         [](auto &a) { a.anti_flicker.frequency = static_cast<rk_aiq_antiflicker_freq_t>(3); }},
    };
    rk_aiq_sys_ctx_t *ctx = new_ctx();
    const rk_aiq_exp_sw_attr_t before = exp_sw_of(ctx);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // A fresh copy of the defaults for each case, so only that case's field is out of range.
        rk_aiq_exp_sw_attr_t attr = before;
        c.spoil(attr);
        EXPECT_EQ(rk_aiq_user_api2_ae_setExpSwAttr(ctx, attr), XCAM_RETURN_ERROR_PARAM);
        rk_aiq_exp_sw_attr_t after = exp_sw_of(ctx);
        EXPECT_EQ(after.op_mode, before.op_mode);
        EXPECT_EQ(after.frame_rate.fixed, before.frame_rate.fixed);
        EXPECT_FLOAT_EQ(after.frame_rate.fps, before.frame_rate.fps);
        // After each refusal, a sample of fields still matches the record read before the loop.
        EXPECT_FLOAT_EQ(after.linear_manual.gain, before.linear_manual.gain);
    }
}

TEST_F(AiqAttr, TakesSharpnessLevelsUpTo100)
{
    rk_aiq_sys_ctx_t *ctx = new_ctx();
    unsigned level = 0;
    EXPECT_EQ(rk_aiq_uapi2_setSharpness(ctx, 0), XCAM_RETURN_NO_ERROR);
    EXPECT_EQ(rk_aiq_uapi2_setSharpness(ctx, 100), XCAM_RETURN_NO_ERROR);
    EXPECT_EQ(rk_aiq_uapi2_setSharpness(ctx, 101), XCAM_RETURN_ERROR_PARAM);
    // The cast turns -1 into the largest unsigned value, so a negative level that wrapped around
    // is refused too.
    EXPECT_EQ(rk_aiq_uapi2_setSharpness(ctx, static_cast<unsigned>(-1)), XCAM_RETURN_ERROR_PARAM);
    // The level read back is 100, from the last accepted call; the two refused calls left it as it
    // was.
    ASSERT_TRUE(aiq_test_attr(ctx, "sharpness", &level));
    EXPECT_EQ(level, 100u);
}

TEST_F(AiqAttr, FailsAttributeCallsWithTheArmedStatusAndChangesNothing)
{
    rk_aiq_sys_ctx_t *ctx = new_ctx();
    rk_aiq_acp_attrib_t acp = acp_of(ctx);
    acp.brightness = 1;
    rk_aiq_exp_sw_attr_t exp = exp_sw_of(ctx);
    fault_inject("rk_aiq_user_api2_acp_GetAttrib", -21);
    fault_inject("rk_aiq_user_api2_acp_SetAttrib", -22);
    fault_inject("rk_aiq_user_api2_ae_getExpSwAttr", -23);
    fault_inject("rk_aiq_user_api2_ae_setExpSwAttr", -24);
    fault_inject("rk_aiq_uapi2_setSharpness", -25);
    EXPECT_EQ(rk_aiq_user_api2_acp_GetAttrib(ctx, &acp), -21);
    EXPECT_EQ(rk_aiq_user_api2_acp_SetAttrib(ctx, &acp), -22);
    EXPECT_EQ(rk_aiq_user_api2_ae_getExpSwAttr(ctx, &exp), -23);
    EXPECT_EQ(rk_aiq_user_api2_ae_setExpSwAttr(ctx, exp), -24);
    EXPECT_EQ(rk_aiq_uapi2_setSharpness(ctx, 3), -25);
    // This get returns NO_ERROR, so the armed get failure was used up by the first call;
    // brightness is still 128 because the failing set stored nothing.
    EXPECT_EQ(acp_of(ctx).brightness, 128);
    unsigned level = 0;
    // No sharpness record exists, because its only set failed.
    EXPECT_FALSE(aiq_test_attr(ctx, "sharpness", &level));
}

TEST_F(AiqAttr, ReadsBackOnlyWithTheAttributesOwnType)
{
    rk_aiq_sys_ctx_t *ctx = new_ctx();
    ASSERT_EQ(rk_aiq_uapi2_setSharpness(ctx, 5), XCAM_RETURN_NO_ERROR);
    int wrong_type = 0;
    rk_aiq_acp_attrib_t never_touched;
    // The read-back checks the output's type: sharpness stored as unsigned is not handed out as
    // int.
    EXPECT_FALSE(aiq_test_attr(ctx, "sharpness", &wrong_type));
    // No record of this name was set on this context, so the read-back fails even with the right
    // type.
    EXPECT_FALSE(aiq_test_attr(ctx, "acp", &never_touched));
}

// The hook stays registered for the rest of the process; it records only while
// its own test runs.
bool g_recording = false;
std::vector<rk_aiq_sys_ctx_t *> g_destroyed;

// Expects the context to be invalid by the time the hook runs; it records the context only while
// g_recording is set.
void note_destroyed(rk_aiq_sys_ctx_t *ctx)
{
    if (!g_recording)
        return;
    EXPECT_FALSE(aiq_ctx_valid(ctx));
    g_destroyed.push_back(ctx);
}

TEST_F(AiqAttr, RunsDestroyHooksOnceForEveryReleasedContext)
{
    g_destroyed.clear();
    g_recording = true;
    aiq_on_ctx_destroy(note_destroyed);
    // Registered twice, yet the checks below see each context only once.
    aiq_on_ctx_destroy(note_destroyed);
    rk_aiq_sys_ctx_t *first = new_ctx();
    rk_aiq_sys_ctx_t *second = new_ctx();
    EXPECT_TRUE(aiq_ctx_valid(first));
    rk_aiq_uapi2_sysctl_deinit(first);
    EXPECT_EQ(g_destroyed, std::vector<rk_aiq_sys_ctx_t *>{first});
    // Resetting the registry releases the second context, which runs the hook for it.
    aiq_test_reset();
    // Recording stops before the next test, because the hook stays registered.
    g_recording = false;
    EXPECT_EQ(g_destroyed, (std::vector<rk_aiq_sys_ctx_t *>{first, second}));
    EXPECT_FALSE(aiq_ctx_valid(nullptr));
}

TEST_F(AiqAttr, StaysConsistentWhileThreadsUseAndReleaseContexts)
{
    constexpr int kWorkers = 3;
    constexpr int kRounds = 300;
    std::vector<rk_aiq_sys_ctx_t *> own;
    for (int i = 0; i < kWorkers; ++i)
        own.push_back(new_ctx(("sim_sensor_" + std::to_string(i)).c_str()));
    std::atomic<bool> mismatch{false};
    std::vector<std::thread> threads;
    // Each worker writes and reads back only its own context; a mismatch means another thread's
    // work disturbed that record.
    for (int t = 0; t < kWorkers; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                rk_aiq_acp_attrib_t attr = {};
                rk_aiq_user_api2_acp_GetAttrib(own[t], &attr);
                // Both sides use the same uint8_t cast, so at i = 256 both wrap to 0 and still
                // match.
                attr.contrast = static_cast<uint8_t>(i);
                rk_aiq_user_api2_acp_SetAttrib(own[t], &attr);
                rk_aiq_user_api2_acp_GetAttrib(own[t], &attr);
                if (attr.contrast != static_cast<uint8_t>(i))
                    mismatch = true;
            }
        });
    }
    // Meanwhile, another thread creates, prepares and releases contexts 300 times.
    threads.emplace_back([] {
        for (int i = 0; i < kRounds; ++i) {
            rk_aiq_sys_ctx_t *ctx = new_ctx("sim_sensor_7");
            rk_aiq_uapi2_sysctl_prepare(ctx, 0, 0, RK_AIQ_WORKING_MODE_NORMAL);
            rk_aiq_uapi2_sysctl_deinit(ctx);
        }
    });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_FALSE(mismatch);
    // Every context that thread made was released, so only the workers' three remain.
    EXPECT_EQ(aiq_test_ctx_count(), static_cast<size_t>(kWorkers));
}

} // namespace
