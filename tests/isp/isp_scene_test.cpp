// Scene set-up for an engine context that its user creates.

#include "isp_test_support.h"

#include "aiq_testing.h"
#include "fault_inject.h"
#include "isp.h"
#include "param_testing.h"
#include "rk_param.h"

#include <cstdlib>
#include <string>

namespace {

using IspScene = IspTest;

// A key and text written into the store before the scene set-up runs.
struct Stored {
    const char *key;
    const char *value;
};

// The sub-scene is read from the key of the stored scenario: "normal" reads normal_scene and
// "custom1" reads custom1_scene. With nothing stored, the result is normal/day. A custom scenario
// without a scene, or "Normal" in other case, gives "night". Without HDR the main scene stays
// "normal".
TEST_F(IspScene, TakesTheSubSceneOfTheStoredScenario)
{
    struct Case {
        const char *why;
        std::vector<Stored> stored;
        const char *scenario;
        const char *sub;
    };
    const Case cases[] = {
        {"nothing stored", {}, "normal", "day"},
        {"normal scenario",
         {{"isp:scenario", "normal"}, {"isp:normal_scene", "dusk"}, {"isp:custom1_scene", "snow"}},
         "normal",
         "dusk"},
        {"custom scenario",
         {{"isp:scenario", "custom1"}, {"isp:normal_scene", "dusk"}, {"isp:custom1_scene", "snow"}},
         "custom1",
         "snow"},
        {"custom scenario, no scene stored", {{"isp:scenario", "custom1"}}, "custom1", "night"},
        {"scenario in other case", {{"isp:scenario", "Normal"}}, "Normal", "night"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Empties the store so that one case's rows cannot leak into the next.
        param_testing_restart();
        for (const Stored &s : c.stored)
            rk_param_set_string(s.key, s.value);
        int ret = -1;
        std::string out = capture_output([&] { ret = rk_isp_configure_media_pipeline(1); }).out;
        EXPECT_EQ(ret, 0);
        EXPECT_STREQ(sub_scene, c.sub);
        EXPECT_STREQ(main_scene, "normal");
        std::string main, sub;
        // The engine's record for the sensor must show the same main/sub pair that the module's
        // globals hold.
        ASSERT_TRUE(aiq_test_scene("sim_sensor_1", &main, &sub));
        EXPECT_EQ(main + "/" + sub, std::string("normal/") + c.sub);
        EXPECT_TRUE(log_has(
            out, 'I', std::string("cam_id is 1, hdr_mode is close, scenario is ") + c.scenario))
            << out;
        EXPECT_TRUE(log_has(out, 'I', std::string("main_scene is normal, sub_scene is ") + c.sub))
            << out;
    }
}

// With HDR2 stored for camera 2 while group 0 is running, the set-up selects working mode 16,
// exports it as HDR_MODE and picks the "hdr" main scene. It also returns the module to
// single-camera mode without adding a context: the engine still counts only the group's context.
TEST_F(IspScene, PreparesHDR2ForTheCameraAndCreatesNoContext)
{
    rk_param_set_string("isp.2.blc:hdr", "HDR2");
    ASSERT_EQ(start_group(0), 0);
    int ret = -1;
    std::string out = capture_output([&] { ret = rk_isp_configure_media_pipeline(2); }).out;
    EXPECT_EQ(ret, 0);
    EXPECT_EQ(g_WDRMode[2], 16);
    EXPECT_STREQ(std::getenv("HDR_MODE"), "16");
    EXPECT_STREQ(main_scene, "hdr");
    std::string main, sub;
    ASSERT_TRUE(aiq_test_scene("sim_sensor_2", &main, &sub));
    EXPECT_EQ(main + "/" + sub, "hdr/day");
    EXPECT_EQ(aiq_test_ctx_count(), 1u);      // the group only
    EXPECT_EQ(rkuvc_aiq_get_ctx(0), nullptr); // back in single-camera mode
    for (const char *line :
         {"cam_id is 2", "ID: 2, sensor_name is sim_sensor_2",
          "rk_aiq_uapi2_sysctl_preInit_scene begin", "rk_aiq_uapi2_sysctl_preInit_scene over"})
        EXPECT_TRUE(log_has(out, 'I', line)) << line << "\n" << out;
}

// The first call sets sub_scene to "day". The group start, the stored "dusk" and the preset
// HDR_MODE then make any change by the refused calls visible. Both 8 and -1 must be refused with
// -1 while the group context stays in place.
TEST_F(IspScene, RefusesACameraOutsideTheTableAndChangesNothing)
{
    capture_output([] { rk_isp_configure_media_pipeline(0); }).out;
    ASSERT_EQ(start_group(0), 0);
    rk_param_set_string("isp:normal_scene", "dusk");
    setenv("HDR_MODE", "before", 1);
    for (int cam : {8, -1}) {
        SCOPED_TRACE(cam);
        int ret = 0;
        std::string out = capture_output([&] { ret = rk_isp_configure_media_pipeline(cam); }).out;
        EXPECT_EQ(ret, -1);
        EXPECT_TRUE(log_has(out, 'I', "cam_id is " + std::to_string(cam))) << out;
        EXPECT_TRUE(log_has(out, 'E', "rk_isp_configure_media_pipeline : cam_id is over 3")) << out;
        EXPECT_STREQ(sub_scene, "day");
        EXPECT_STREQ(std::getenv("HDR_MODE"), "before");
        EXPECT_NE(rkuvc_aiq_get_ctx(0), nullptr); // still group mode
    }
}

// Exactly 31 characters are accepted. A 32-character scene returns -1 and keeps the previous
// sub-scene. HDR2 is stored alongside it, and g_WDRMode[0] staying 0 shows that the working mode
// was not applied either.
TEST_F(IspScene, RefusesASubSceneLongerThan31Characters)
{
    const std::string longest(31, 's');
    rk_param_set_string("isp:normal_scene", longest.c_str());
    int ret = -1;
    capture_output([&] { ret = rk_isp_configure_media_pipeline(0); }).out;
    EXPECT_EQ(ret, 0);
    EXPECT_EQ(std::string(sub_scene), longest);

    rk_param_set_string("isp:normal_scene", (longest + "s").c_str());
    rk_param_set_string("isp.0.blc:hdr", "HDR2");
    std::string out = capture_output([&] { ret = rk_isp_configure_media_pipeline(0); }).out;
    EXPECT_EQ(ret, -1);
    EXPECT_TRUE(log_has(out, 'E', "is longer than 31 characters")) << out;
    EXPECT_EQ(std::string(sub_scene), longest);
    EXPECT_EQ(g_WDRMode[0], 0);
}

// The armed status -2 comes back unchanged from the set-up. The "over" log line is still printed
// after the failure.
TEST_F(IspScene, ReturnsTheStatusOfAFailedScenePreSet)
{
    fault_inject("rk_aiq_uapi2_sysctl_preInit_scene", -2);
    int ret = 0;
    std::string out = capture_output([&] { ret = rk_isp_configure_media_pipeline(0); }).out;
    EXPECT_EQ(ret, -2);
    EXPECT_TRUE(log_has(out, 'E', "sim_sensor_0: failed to set scene")) << out;
    EXPECT_TRUE(log_has(out, 'I', "rk_aiq_uapi2_sysctl_preInit_scene over")) << out;
}

} // namespace
