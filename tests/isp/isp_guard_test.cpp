// The ISP module's engine contexts, mode flag and camera-slot guard.

#include "isp_test_support.h"

#include "aiq_testing.h"
#include "isp.h"
#include "rk_param.h"

#include <functional>
#include <string>

namespace {

using IspGuard = IspTest;

// Pairs an operation's name, used in trace messages, with a call that takes the camera or group
// number.
struct Operation {
    const char *name;
    std::function<int(int)> call;
};

// A getter that also checks that a refusal leaves its target alone.
int get_untouched(int (*getter)(int, int *), int cam)
{
    // Returns 99 when the getter changed its target, so a refusal that still writes the output
    // fails the caller's -1 check.
    int value = 7;
    int ret = getter(cam, &value);
    return value == 7 ? ret : 99;
}

// A sample of the operations that start with the guard: getters, setters of
// each kind, and the stored frame rate.
const Operation kGuarded[] = {
    {"rk_isp_get_contrast", [](int cam) { return get_untouched(rk_isp_get_contrast, cam); }},
    {"rk_isp_get_hue_mode", [](int cam) { return get_untouched(rk_isp_get_hue_mode, cam); }},
    {"rk_isp_set_contrast", [](int cam) { return rk_isp_set_contrast(cam, 40); }},
    {"rk_isp_set_hue_mode", [](int cam) { return rk_isp_set_hue_mode(cam, 1); }},
    {"rk_isp_set_sharpness", [](int cam) { return rk_isp_set_sharpness(cam, 40); }},
    {"rk_isp_set_frame_rate", [](int cam) { return rk_isp_set_frame_rate(cam, 25); }},
    {"rk_isp_set_from_ini", [](int cam) { return rk_isp_set_from_ini(cam); }},
};

// Nothing stored under any camera's adjustment keys.
void expect_nothing_stored(int cam)
{
    // Each key has the form "isp.<cam>.adjustment:<name>", read with the default -1, so -1 means
    // nothing was stored.
    for (const char *name : {"contrast", "hueauto", "sharpness", "fps"}) {
        std::string key = "isp." + std::to_string(cam) + ".adjustment:" + name;
        EXPECT_EQ(rk_param_get_int(key.c_str(), -1), -1) << key;
    }
}

// With only camera 1 started, numbers -1 and 8 lie outside the table while 0 and 7 have no engine.
// Every sampled operation is refused with -1 and one error line, and nothing is stored for any of
// these numbers.
TEST_F(IspGuard, RefusesACameraOutsideTheTableOrWithoutEngineInSingleCameraMode)
{
    start_camera(1);
    for (int cam : {-1, 8, 0, 7}) {
        for (const Operation &op : kGuarded) {
            SCOPED_TRACE(std::string(op.name) + " camera " + std::to_string(cam));
            int ret = 0;
            std::string out = capture_output([&] { ret = op.call(cam); }).out;
            EXPECT_EQ(ret, -1);
            EXPECT_EQ(log_count(out, 'E', "camera_id is over 3 or not init"), 1) << out;
        }
        expect_nothing_stored(cam);
    }
}

// With only group 0 started, the numbers -1, 8 and 1 are refused with the group message.
TEST_F(IspGuard, RefusesAGroupWithoutEngineInGroupMode)
{
    ASSERT_EQ(start_group(0), 0);
    for (int group : {-1, 8, 1}) {
        for (const Operation &op : kGuarded) {
            SCOPED_TRACE(std::string(op.name) + " group " + std::to_string(group));
            int ret = 0;
            std::string out = capture_output([&] { ret = op.call(group); }).out;
            EXPECT_EQ(ret, -1);
            EXPECT_EQ(log_count(out, 'E', "camera_group_id is over 3 or not init"), 1) << out;
        }
        expect_nothing_stored(group);
    }
}

// A contrast of 50 set through group 2 reaches the group context as an acp contrast of 127, while
// 50 is stored under the group's key.
TEST_F(IspGuard, ReachesTheGroupContextInGroupMode)
{
    ASSERT_EQ(start_group(2), 0);
    rk_aiq_sys_ctx_t *group = rkuvc_aiq_get_ctx(2);
    aiq_test_ctx info;
    ASSERT_TRUE(aiq_test_ctx_info(group, &info));
    EXPECT_TRUE(info.group);
    EXPECT_EQ(rk_isp_set_contrast(2, 50), 0);
    rk_aiq_acp_attrib_t acp = {};
    ASSERT_TRUE(aiq_test_attr(group, "acp", &acp));
    EXPECT_EQ(acp.contrast, 127);
    EXPECT_EQ(rk_param_get_int("isp.2.adjustment:contrast", -1), 50);
}

// Starting group 1 after camera 0 makes camera number 0 refused with the group message. After
// rk_isp_configure_media_pipeline(0), the same camera context is found again, is still started and
// accepts contrast.
TEST_F(IspGuard, LeavesBothTablesAloneWhenTheModeChanges)
{
    start_camera(0);
    rk_aiq_sys_ctx_t *camera = rkuvc_aiq_get_ctx(0);
    ASSERT_EQ(start_group(1), 0);
    int ret = 0;
    std::string out = capture_output([&] { ret = rk_isp_set_contrast(0, 40); }).out;
    EXPECT_EQ(ret, -1);
    EXPECT_TRUE(log_has(out, 'E', "camera_group_id is over 3 or not init")) << out;

    capture_output([] { rk_isp_configure_media_pipeline(0); }).out;
    EXPECT_EQ(rkuvc_aiq_get_ctx(0), camera);
    EXPECT_EQ(rk_isp_set_contrast(0, 40), 0);
    aiq_test_ctx info;
    EXPECT_TRUE(aiq_test_ctx_info(camera, &info));
    EXPECT_EQ(info.state, aiq_test_state::started);
}

// The lookup returns null for -1 and 8, which lie outside the table, and for camera 1, which was
// never started.
TEST_F(IspGuard, LooksUpNoContextOutsideTheTable)
{
    start_camera(0);
    EXPECT_NE(rkuvc_aiq_get_ctx(0), nullptr);
    EXPECT_EQ(rkuvc_aiq_get_ctx(-1), nullptr);
    EXPECT_EQ(rkuvc_aiq_get_ctx(8), nullptr);
    EXPECT_EQ(rkuvc_aiq_get_ctx(1), nullptr);
}

} // namespace
