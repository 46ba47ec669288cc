// Camera-group engine start-up and shutdown.

#include "isp_test_support.h"

#include "aiq_testing.h"
#include "fault_inject.h"
#include "isp.h"
#include "param_testing.h"
#include "rk_param.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using IspGroup = IspTest;

// Builds the sensor names that the simulated engine is expected to report, sim_sensor_0 up to
// sim_sensor_<count-1>.
std::vector<std::string> sim_sensors(int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back("sim_sensor_" + std::to_string(i));
    return names;
}

aiq_test_ctx info_of(const void *ctx)
{
    aiq_test_ctx info;
    aiq_test_ctx_info(ctx, &info);
    return info;
}

// With no avs:sensor_num stored, the group takes six sensors, 0 to 5, and the IQ directory is
// passed through. Each sensor gets the "normal/day" scene, which is checked for sensor 5, and
// sensor 6 has none. The frame rate of 30 is applied to the engine and stored under
// isp.3.adjustment:fps.
TEST_F(IspGroup, MakesTheGroupOfCameras0To5WithoutAStoredSensorCount)
{
    // A sentinel value lets the test check afterwards that group start-up leaves HDR_MODE
    // unchanged.
    setenv("HDR_MODE", "untouched", 1);
    int ret = -1;
    std::string out = capture_output([&] { ret = rk_isp_group_init(3, "/opt/iq"); }).out;
    ASSERT_EQ(ret, 0) << out;
    aiq_test_ctx info = info_of(rkuvc_aiq_get_ctx(3));
    EXPECT_TRUE(info.group);
    EXPECT_EQ(info.state, aiq_test_state::started);
    EXPECT_EQ(info.sensors, sim_sensors(6));
    EXPECT_EQ(info.iq_dir, "/opt/iq");
    EXPECT_TRUE(log_has(out, 'I', "camgroup_cfg.sns_num is 6")) << out;
    EXPECT_TRUE(log_has(out, 'I',
                        "cam_group_id:3, cam_id: 5, sensor_name is sim_sensor_5, "
                        "iqfiles is /opt/iq"))
        << out;
    EXPECT_TRUE(log_has(out, 'I', "camgroup_cfg.sns_ent_nm_array[5] is sim_sensor_5")) << out;
    for (const char *line :
         {"cam_group_id is 3", "cam_group_id is 3, hdr_mode is close",
          "rk_aiq_uapi2_camgroup_create over", "rk_aiq_uapi2_camgroup_prepare over",
          "rk_aiq_uapi2_camgroup_start over"})
        EXPECT_TRUE(log_has(out, 'I', line)) << line << "\n" << out;
    std::string main, sub;
    ASSERT_TRUE(aiq_test_scene("sim_sensor_5", &main, &sub));
    EXPECT_EQ(main + "/" + sub, "normal/day");
    EXPECT_FALSE(aiq_test_scene("sim_sensor_6", &main, &sub));
    EXPECT_STREQ(std::getenv("HDR_MODE"), "untouched");
    rk_aiq_exp_sw_attr_t exp = {};
    ASSERT_TRUE(aiq_test_attr(rkuvc_aiq_get_ctx(3), "exp_sw", &exp));
    EXPECT_EQ(exp.frame_rate.fps, 30.0f);
    EXPECT_EQ(rk_param_get_int("isp.3.adjustment:fps", -1), 30);
}

TEST_F(IspGroup, TakesTheStoredSensorCount)
{
    // Each stored count, 1, 2 and 8, gives exactly that many sensors. The group is shut down after
    // each case so that the next start finds slot 7 free, and no context is left at the end.
    for (int count : {1, 2, 8}) {
        SCOPED_TRACE(count);
        rk_param_set_int("avs:sensor_num", count);
        ASSERT_EQ(start_group(7), 0);
        EXPECT_EQ(info_of(rkuvc_aiq_get_ctx(7)).sensors, sim_sensors(count));
        capture_output([] { rk_isp_group_deinit(7); }).out;
    }
    EXPECT_EQ(aiq_test_ctx_count(), 0u);
}

// Counts 9 and 100 are above 8 and -1 is below 0, so each is refused. The failure logs both the
// range error and the guard message.
TEST_F(IspGroup, RefusesASensorCountThatDoesNotFitTheNameSlots)
{
    for (int count : {9, 100, -1}) {
        SCOPED_TRACE(count);
        rk_param_set_int("avs:sensor_num", count);
        int ret = 0;
        std::string out = capture_output([&] { ret = rk_isp_group_init(0, nullptr); }).out;
        EXPECT_EQ(ret, -1);
        EXPECT_TRUE(
            log_has(out, 'E', "camgroup_cfg.sns_num " + std::to_string(count) + " is not in 0..8"))
            << out;
        EXPECT_TRUE(log_has(out, 'E', "camera_group_id is over 3 or not init")) << out;
    }
    EXPECT_EQ(aiq_test_ctx_count(), 0u);
}

// A count of 0 passes the 0..8 check, but the engine refuses to create the group, so no context is
// left behind.
TEST_F(IspGroup, ReportsAGroupOfNoSensorsThatTheEngineRefuses)
{
    rk_param_set_int("avs:sensor_num", 0);
    int ret = 0;
    std::string out = capture_output([&] { ret = rk_isp_group_init(0, nullptr); }).out;
    EXPECT_EQ(ret, -1);
    EXPECT_TRUE(log_has(out, 'E', "create camgroup ctx error!")) << out;
    EXPECT_EQ(aiq_test_ctx_count(), 0u);
}

// Group numbers 8 and -1 are refused before any context is made.
TEST_F(IspGroup, RefusesAGroupNumberOutsideTheTable)
{
    for (int group : {8, -1}) {
        SCOPED_TRACE(group);
        int ret = 0;
        std::string out = capture_output([&] { ret = rk_isp_group_init(group, nullptr); }).out;
        EXPECT_EQ(ret, -1);
        EXPECT_TRUE(log_has(out, 'E', "isp_camera_group_init : cam_id is over 3")) << out;
        EXPECT_TRUE(log_has(out, 'E', "camera_group_id is over 3 or not init")) << out;
    }
    EXPECT_EQ(aiq_test_ctx_count(), 0u);
}

// "HDR2" stored under isp.1.blc:hdr starts the group in working mode 16 and gives sensor 0 the
// main scene "hdr", while g_WDRMode[1] stays 0.
TEST_F(IspGroup, RunsTheGroupInHDR2WhenItsStoredSettingSaysSo)
{
    rk_param_set_string("isp.1.blc:hdr", "HDR2");
    ASSERT_EQ(start_group(1), 0);
    EXPECT_EQ(info_of(rkuvc_aiq_get_ctx(1)).working_mode, 16);
    EXPECT_EQ(g_WDRMode[1], 0);
    std::string main, sub;
    ASSERT_TRUE(aiq_test_scene("sim_sensor_0", &main, &sub));
    EXPECT_EQ(main, "hdr");
}

// A failed prepare makes start_group return -1, yet the context is kept in the initialised state.
// No injected fault is left pending, and deinit still returns 0 and removes the context.
TEST_F(IspGroup, RunsBothStepsAndKeepsTheGroupWhenPrepareFails)
{
    fault_inject("rk_aiq_uapi2_camgroup_prepare", -1);
    EXPECT_EQ(start_group(0), -1);
    EXPECT_EQ(info_of(rkuvc_aiq_get_ctx(0)).state, aiq_test_state::initialised);
    EXPECT_EQ(fault_pending(), 0u);
    int ret = -1;
    capture_output([&] { ret = rk_isp_group_deinit(0); }).out;
    EXPECT_EQ(ret, 0);
    EXPECT_EQ(aiq_test_ctx_count(), 0u);
}

// The first deinit stops and then destroys the group, logging each step. The second deinit finds
// no group and is refused with -1.
TEST_F(IspGroup, StopsAndDestroysTheGroupOnceOnly)
{
    ASSERT_EQ(start_group(4), 0);
    int first = -1;
    std::string out = capture_output([&] { first = rk_isp_group_deinit(4); }).out;
    EXPECT_EQ(first, 0);
    EXPECT_EQ(aiq_test_ctx_count(), 0u);
    for (const char *line :
         {"cam_group_id is 4", "rk_aiq_uapi2_camgroup_stop enter",
          "rk_aiq_uapi2_camgroup_destroy enter", "rk_aiq_uapi2_camgroup_destroy exit"})
        EXPECT_TRUE(log_has(out, 'I', line)) << line << "\n" << out;
    int second = 0;
    out = capture_output([&] { second = rk_isp_group_deinit(4); }).out;
    EXPECT_EQ(second, -1);
    EXPECT_TRUE(log_has(out, 'E', "camera_group_id is over 3 or not init")) << out;
}

} // namespace
