// Single-camera engine start-up and shutdown, the stored frame rate, and taking
// over a context created elsewhere.

#include "isp_test_support.h"

#include "aiq_testing.h"
#include "fault_inject.h"
#include "isp.h"
#include "param_testing.h"
#include "rk_param.h"

#include <cstdlib>
#include <string>

namespace {

using IspEngine = IspTest;

// Copies the simulator's record of a context (state, sensors, IQ directory, working mode) into a
// value the test can compare.
aiq_test_ctx info_of(const void *ctx)
{
    aiq_test_ctx info;
    aiq_test_ctx_info(ctx, &info);
    return info;
}

// "(unset)" tells a missing variable apart from one set to an empty string.
std::string env_or_unset(const char *name)
{
    const char *value = std::getenv(name);
    return value != nullptr ? value : "(unset)";
}

// Reads the frame rate back through the engine getter for the context held in the camera's slot.
float engine_fps(int cam)
{
    rk_aiq_exp_sw_attr_t attr = {};
    EXPECT_EQ(rk_aiq_user_api2_ae_getExpSwAttr(rkuvc_aiq_get_ctx(cam), &attr), 0);
    return attr.frame_rate.fps;
}

TEST_F(IspEngine, StartsTheCameraWithTheStoredFrameRate)
{
    // The rate is stored under camera 0's key. Starting camera 2 applies it and copies 20 under
    // camera 2's own key.
    rk_param_set_int("isp.0.adjustment:fps", 20);
    int ret = -1;
    std::string out = capture_output([&] { ret = rk_isp_init(2, nullptr); }).out;
    ASSERT_EQ(ret, 0) << out;
    aiq_test_ctx info = info_of(rkuvc_aiq_get_ctx(2));
    EXPECT_EQ(info.state, aiq_test_state::started);
    EXPECT_EQ(info.sensors, std::vector<std::string>{"sim_sensor_2"});
    EXPECT_EQ(info.iq_dir, "/etc/iqfiles");
    EXPECT_EQ(info.working_mode, 0);
    EXPECT_STREQ(g_iq_file_dir_, "/etc/iqfiles");
    EXPECT_EQ(env_or_unset("HDR_MODE"), "0");
    EXPECT_EQ(engine_fps(2), 20.0f);
    EXPECT_EQ(rk_param_get_int("isp.2.adjustment:fps", -1), 20);
    std::string main, sub;
    ASSERT_TRUE(aiq_test_scene("sim_sensor_2", &main, &sub));
    EXPECT_EQ(main + "/" + sub, "normal/day");
    for (const char *line :
         {"cam_id is 2", "g_iq_file_dir_ is /etc/iqfiles", "cam_id is 2, hdr_mode is close",
          "ID: 2, sensor_name is sim_sensor_2, iqfiles is /etc/iqfiles",
          "rk_aiq_uapi2_sysctl_init/prepare succeed", "rk_aiq_uapi2_sysctl_start succeed"})
        EXPECT_TRUE(log_has(out, 'I', line)) << line << "\n" << out;
}

TEST_F(IspEngine, AppliesCamera0sStoredRateToEveryCameraAnd30WithoutOne)
{
    // With no rate stored for camera 0, the start-up applies 30 and writes 30 under camera 1's
    // key.
    start_camera(1);
    EXPECT_EQ(engine_fps(1), 30.0f);
    EXPECT_EQ(rk_param_get_int("isp.1.adjustment:fps", -1), 30);
    rk_param_set_int("isp.0.adjustment:fps", 15);
    rk_param_set_int("isp.1.adjustment:fps", 60);
    int ret = -1;
    // Re-applying the stored settings takes camera 0's 15 over camera 1's own 60, and overwrites
    // camera 1's key with 15.
    std::string out = capture_output([&] { ret = rk_isp_set_from_ini(1); }).out;
    EXPECT_EQ(ret, 0);
    EXPECT_EQ(engine_fps(1), 15.0f);
    EXPECT_EQ(rk_param_get_int("isp.1.adjustment:fps", -1), 15);
    EXPECT_TRUE(log_has(out, 'I', "start")) << out;
    EXPECT_TRUE(log_has(out, 'I', "end")) << out;
}

TEST_F(IspEngine, RefusesACameraNumberOutsideTheTableAndReportsEveryStep)
{
    // Both 8 and -1 fall outside the table. The "over 3" error is logged once by the sample init
    // and twice more by the later steps, which find no context.
    for (int cam : {8, -1}) {
        SCOPED_TRACE(cam);
        // Group mode is switched on first, showing that a refused single-camera init still sets
        // the mode flag and the IQ directory.
        capture_output([] { rk_isp_group_init(0, nullptr); }).out; // group mode before
        int ret = 0;
        std::string out = capture_output([&] { ret = rk_isp_init(cam, "/opt/iq"); }).out;
        EXPECT_EQ(ret, -1);
        EXPECT_EQ(log_count(out, 'E', "sample_common_isp_init : cam_id is over 3"), 1) << out;
        EXPECT_EQ(log_count(out, 'E', "camera_id is over 3 or not init"), 2) << out;
        // The mode flag and the directory are set all the same.
        EXPECT_STREQ(g_iq_file_dir_, "/opt/iq");
        EXPECT_EQ(rkuvc_aiq_get_ctx(0), nullptr);
        // Module and simulator are reset inside the loop because the mode flag and directory would
        // otherwise carry over to the next camera number.
        isp_test_reset_module();
        aiq_test_reset();
    }
    EXPECT_EQ(aiq_test_ctx_count(), 0u);
}

TEST_F(IspEngine, TakesTheWorkingModeFromExactlyHDR2)
{
    struct Case {
        const char *stored; // null: nothing stored
        int mode;
        const char *env;
        const char *main;
    };
    // Only exact "HDR2" gives mode 16, environment "16" and main scene "hdr". Lower case, a
    // trailing space, "HDR3" or no stored key all give 0, "0" and "normal".
    const Case cases[] = {
        {"HDR2", 16, "16", "hdr"},   {"hdr2", 0, "0", "normal"}, {"HDR2 ", 0, "0", "normal"},
        {"close", 0, "0", "normal"}, {"HDR3", 0, "0", "normal"}, {nullptr, 0, "0", "normal"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored != nullptr ? c.stored : "(none)");
        // The store is cleared so that the null case really has no hdr key left from the earlier
        // case.
        param_testing_restart();
        if (c.stored != nullptr)
            rk_param_set_string("isp.4.blc:hdr", c.stored);
        // A stale value shows that start-up overwrites HDR_MODE in every case.
        setenv("HDR_MODE", "stale", 1);
        start_camera(4);
        EXPECT_EQ(g_WDRMode[4], c.mode);
        EXPECT_EQ(info_of(rkuvc_aiq_get_ctx(4)).working_mode, c.mode);
        EXPECT_EQ(env_or_unset("HDR_MODE"), c.env);
        std::string main, sub;
        ASSERT_TRUE(aiq_test_scene("sim_sensor_4", &main, &sub));
        EXPECT_EQ(main, c.main);
        capture_output([] { rk_isp_deinit(4); }).out;
    }
}

TEST_F(IspEngine, KeepsExactlyTheLastIqDirectory)
{
    const std::string longest(255, 'd');
    struct Case {
        std::string given; // "(null)": a null directory
        std::string kept;
        int result;
    };
    // Up to 255 characters are kept; 256 are refused with -1. A null directory falls back to
    // /etc/iqfiles. The last case relies on the 255-character one before it to show that the
    // former directory stays.
    const Case cases[] = {
        {"/opt/long/iq/directory", "/opt/long/iq/directory", 0},
        {"/iq", "/iq", 0},
        {"(null)", "/etc/iqfiles", 0},
        {longest, longest, 0},
        {longest + "d", longest, -1}, // does not fit: refused, the former one stays
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.given.size());
        const char *dir = c.given == "(null)" ? nullptr : c.given.c_str();
        int ret = 0;
        std::string out = capture_output([&] { ret = rk_isp_init(0, dir); }).out;
        EXPECT_EQ(ret, c.result) << out;
        EXPECT_EQ(std::string(g_iq_file_dir_), c.kept);
        if (c.result == 0)
            EXPECT_EQ(info_of(rkuvc_aiq_get_ctx(0)).iq_dir, c.kept);
        else
            EXPECT_TRUE(log_has(out, 'E', "iq file dir is longer than 255 characters")) << out;
        // Each case shuts camera 0 down so that the next init finds an empty slot.
        capture_output([] { rk_isp_deinit(0); }).out;
    }
    EXPECT_EQ(aiq_test_ctx_count(), 0u);
}

TEST_F(IspEngine, DeinitTwiceMeetsAnEmptySlotTheSecondTime)
{
    start_camera(0);
    int first = -1;
    int second = 0;
    std::string out = capture_output([&] { first = rk_isp_deinit(0); }).out;
    EXPECT_EQ(first, 0);
    EXPECT_EQ(aiq_test_ctx_count(), 0u);
    for (const char *line : {"cam_id is 0", "rk_aiq_uapi2_sysctl_stop enter",
                             "rk_aiq_uapi2_sysctl_deinit enter", "rk_aiq_uapi2_sysctl_deinit exit"})
        EXPECT_TRUE(log_has(out, 'I', line)) << line << "\n" << out;
    // The first deinit emptied the slot, so the second is refused with -1 and the "not init"
    // error.
    out = capture_output([&] { second = rk_isp_deinit(0); }).out;
    EXPECT_EQ(second, -1);
    EXPECT_TRUE(log_has(out, 'E', "camera_id is over 3 or not init")) << out;
}

TEST_F(IspEngine, AnEngineThatIsNotCreatedFailsTheStartUpTwice)
{
    // Injecting 0 into the engine's init is what the test name calls an engine that is not
    // created. The two later steps each log "not init", and the slot stays empty.
    fault_inject("rk_aiq_uapi2_sysctl_init", 0);
    int ret = 0;
    std::string out = capture_output([&] { ret = rk_isp_init(0, nullptr); }).out;
    EXPECT_EQ(ret, -1);
    EXPECT_EQ(log_count(out, 'E', "camera_id is over 3 or not init"), 2) << out;
    EXPECT_EQ(rkuvc_aiq_get_ctx(0), nullptr);
}

TEST_F(IspEngine, AFailedPrepareEmptiesTheSlotAndReleasesTheContext)
{
    // A prepare failure both empties the slot and leaves no simulator context behind.
    fault_inject("rk_aiq_uapi2_sysctl_prepare", -1);
    int ret = 0;
    std::string out = capture_output([&] { ret = rk_isp_init(0, nullptr); }).out;
    EXPECT_EQ(ret, -1);
    EXPECT_TRUE(log_has(out, 'E', "rkaiq engine prepare failed !")) << out;
    EXPECT_EQ(rkuvc_aiq_get_ctx(0), nullptr);
    EXPECT_EQ(aiq_test_ctx_count(), 0u);
}

TEST_F(IspEngine, AFailedStartKeepsThePreparedContextUntilDeinit)
{
    // A start failure returns -1 but leaves the prepared context in the slot. Only the later
    // deinit releases it, and that deinit returns 0.
    fault_inject("rk_aiq_uapi2_sysctl_start", -1);
    int ret = 0;
    std::string out = capture_output([&] { ret = rk_isp_init(0, nullptr); }).out;
    EXPECT_EQ(ret, -1);
    EXPECT_TRUE(log_has(out, 'E', "rk_aiq_uapi2_sysctl_start  failed")) << out;
    rk_aiq_sys_ctx_t *ctx = rkuvc_aiq_get_ctx(0);
    EXPECT_EQ(info_of(ctx).state, aiq_test_state::prepared);
    capture_output([&] { ret = rk_isp_deinit(0); }).out;
    EXPECT_EQ(ret, 0);
    EXPECT_EQ(aiq_test_ctx_count(), 0u);
}

TEST_F(IspEngine, GoesOnPastAFailedScenePreSetAndAnUnknownPhyId)
{
    // Static info for camera 0 with phyId -1 and a sensor name, combined with a failing scene
    // pre-set. Both are only logged, and the camera still reaches started.
    ASSERT_TRUE(aiq_test_set_static_info(0, "m00_b_sc3336 4-0030", -1));
    fault_inject("rk_aiq_uapi2_sysctl_preInit_scene", -1);
    int ret = -1;
    std::string out = capture_output([&] { ret = rk_isp_init(0, nullptr); }).out;
    EXPECT_EQ(ret, 0);
    EXPECT_TRUE(log_has(out, 'E', "m00_b_sc3336 4-0030: failed to set scene")) << out;
    EXPECT_TRUE(log_has(out, 'I', "WARN: aiq_static_info.sensor_info.phyId is -1")) << out;
    EXPECT_EQ(info_of(rkuvc_aiq_get_ctx(0)).state, aiq_test_state::started);
}

TEST_F(IspEngine, StartsNothingForACameraTheEngineDoesNotKnow)
{
    // Camera 5 is given no static info, so init returns -1 before any context is created.
    ASSERT_TRUE(aiq_test_set_static_info(5, nullptr, 0));
    int ret = 0;
    std::string out = capture_output([&] { ret = rk_isp_init(5, nullptr); }).out;
    EXPECT_EQ(ret, -1);
    EXPECT_TRUE(log_has(out, 'E', "no static info for camera 5")) << out;
    EXPECT_EQ(aiq_test_ctx_count(), 0u);
}

TEST_F(IspEngine, TakesOverAContextCreatedElsewhere)
{
    // The context is created directly through the engine, not by the module.
    rk_aiq_sys_ctx_t *ctx = rk_aiq_uapi2_sysctl_init("sim_sensor_3", "/iq", nullptr, nullptr);
    ASSERT_NE(ctx, nullptr);
    rk_param_set_int("isp.0.adjustment:fps", 24);
    g_WDRMode[3] = 16;
    setenv("HDR_MODE", "16", 1);
    int ret = -1;
    // Taking over puts ctx into slot 3 and applies camera 0's stored rate 24. The mode table and
    // HDR_MODE set beforehand stay untouched.
    capture_output([&] { ret = rk_isp_setExpSwAttr(3, ctx); }).out;
    EXPECT_EQ(ret, 0);
    EXPECT_EQ(rkuvc_aiq_get_ctx(3), ctx);
    EXPECT_EQ(engine_fps(3), 24.0f);
    EXPECT_EQ(g_WDRMode[3], 16);
    EXPECT_EQ(env_or_unset("HDR_MODE"), "16");
    // A count of 0 after the deinit shows the module releases a taken-over context like its own.
    capture_output([&] { ret = rk_isp_deinit(3); }).out;
    EXPECT_EQ(ret, 0);
    EXPECT_EQ(aiq_test_ctx_count(), 0u);
}

TEST_F(IspEngine, RefusesToTakeOverANullContextOrOneOutsideTheTable)
{
    start_camera(0);
    rk_aiq_sys_ctx_t *running = rkuvc_aiq_get_ctx(0);
    int ret = 0;
    std::string out = capture_output([&] { ret = rk_isp_setExpSwAttr(0, nullptr); }).out;
    EXPECT_EQ(ret, -1);
    EXPECT_TRUE(log_has(out, 'E', "rk_isp_set_exp: ctx error")) << out;
    EXPECT_EQ(rkuvc_aiq_get_ctx(0), running);
    rk_aiq_sys_ctx_t *other = rk_aiq_uapi2_sysctl_init("sim_sensor_1", "/iq", nullptr, nullptr);
    // Out-of-range cameras are refused by the take-over with its own "over 3" message, without
    // using other.
    for (int cam : {8, -1}) {
        out = capture_output([&] { ret = rk_isp_setExpSwAttr(cam, other); }).out;
        EXPECT_EQ(ret, -1);
        EXPECT_TRUE(log_has(out, 'E', "rk_isp_setExpSwAttr : cam_id is over 3")) << out;
    }
}

TEST_F(IspEngine, SingleCameraShutdownInGroupModeStopsTheCameraItStarted)
{
    start_camera(0);
    // A group started after camera 0 survives camera 0's single deinit, leaving one context.
    ASSERT_EQ(start_group(1), 0);
    int ret = -1;
    capture_output([&] { ret = rk_isp_deinit(0); }).out;
    EXPECT_EQ(ret, 0);
    EXPECT_EQ(aiq_test_ctx_count(), 1u); // the group remains
}

TEST_F(IspEngine, ShutdownsNeverHandTheEngineAnEmptySlot)
{
    // Group slot 0 is filled while camera slot 0 stays empty, so both single-camera calls below
    // meet an empty slot.
    ASSERT_EQ(start_group(0), 0); // group mode, group slot 0 filled, camera slot 0 empty
    fault_inject("rk_aiq_uapi2_sysctl_stop", -1);
    int deinit = 0;
    int run = 0;
    std::string out = capture_output([&] {
                          deinit = rk_isp_deinit(0);
                          run = sample_common_isp_run(0);
                      }).out;
    EXPECT_EQ(deinit, -1);
    EXPECT_EQ(run, -1);
    EXPECT_EQ(log_count(out, 'E', "camera_id is over 3 or not init"), 2) << out;
    // The stop fault still pending proves neither call reached the engine.
    EXPECT_EQ(fault_pending(), 1u); // the engine was not called

    fault_clear_all();
    capture_output([] { rk_isp_group_deinit(0); }).out;
    // The roles are now swapped: camera 2 runs alone, and the group shutdown meets an empty group
    // slot without calling camera-group stop.
    start_camera(2); // single-camera mode, group slot 2 empty
    fault_inject("rk_aiq_uapi2_camgroup_stop", -1);
    out = capture_output([&] { deinit = rk_isp_group_deinit(2); }).out;
    EXPECT_EQ(deinit, -1);
    EXPECT_TRUE(log_has(out, 'E', "camera_group_id is over 3 or not init")) << out;
    EXPECT_EQ(fault_pending(), 1u);
}

TEST_F(IspEngine, SampleInitWithoutDirectoryEmptiesTheSlotAndSucceeds)
{
    int ret = -1;
    // With no directory the sample init logs "not start", leaves slot 6 empty and still returns 0.
    std::string out =
        capture_output([&] { ret = sample_common_isp_init(6, 0, true, nullptr); }).out;
    EXPECT_EQ(ret, 0);
    EXPECT_TRUE(log_has(out, 'E', "rk_isp_init : not start.")) << out;
    EXPECT_EQ(rkuvc_aiq_get_ctx(6), nullptr);
    EXPECT_EQ(aiq_test_ctx_count(), 0u);
}

} // namespace
