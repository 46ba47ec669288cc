// The camera engine stand-in: system control, static information, scenes and
// camera groups.

#include "aiq_test_support.h"

#include <cstring>
#include <string>

namespace {

using AiqSysctl = AiqTest;
using AiqCamgroup = AiqTest;

// The three life-cycle steps. Each run() overload maps them onto the system or the group API, so
// one table drives both kinds of handle.
enum class Op { prepare, start, stop };

// Prepare is called with the two zero arguments and the normal working mode; stop is called with
// false.
XCamReturn run(Op op, const rk_aiq_sys_ctx_t *ctx)
{
    switch (op) {
    case Op::prepare:
        return rk_aiq_uapi2_sysctl_prepare(ctx, 0, 0, RK_AIQ_WORKING_MODE_NORMAL);
    case Op::start:
        return rk_aiq_uapi2_sysctl_start(ctx);
    case Op::stop:
        return rk_aiq_uapi2_sysctl_stop(ctx, false);
    }
    // Reached only for a value outside the three enumerators; it gives the function a return on
    // every path.
    return XCAM_RETURN_ERROR_FAILED;
}

// The group counterpart; the group calls take no size arguments, and stop takes no flag.
XCamReturn run(Op op, rk_aiq_camgroup_ctx_t *ctx)
{
    switch (op) {
    case Op::prepare:
        return rk_aiq_uapi2_camgroup_prepare(ctx, RK_AIQ_WORKING_MODE_NORMAL);
    case Op::start:
        return rk_aiq_uapi2_camgroup_start(ctx);
    case Op::stop:
        return rk_aiq_uapi2_camgroup_stop(ctx);
    }
    return XCAM_RETURN_ERROR_FAILED;
}

// One row of the life-cycle walk: the step, the status it must return and the state the handle
// must report afterwards.
struct Step {
    Op op;
    XCamReturn expected;
    aiq_test_state state_after;
};

// Out-of-order steps are refused and leave the state alone; a stopped context
// may be prepared or started again.
const Step kLifeCycle[] = {
    {Op::stop, XCAM_RETURN_ERROR_ORDER, aiq_test_state::initialised},
    {Op::start, XCAM_RETURN_ERROR_ORDER, aiq_test_state::initialised},
    {Op::prepare, XCAM_RETURN_NO_ERROR, aiq_test_state::prepared},
    {Op::stop, XCAM_RETURN_ERROR_ORDER, aiq_test_state::prepared},
    {Op::prepare, XCAM_RETURN_NO_ERROR, aiq_test_state::prepared},
    {Op::start, XCAM_RETURN_NO_ERROR, aiq_test_state::started},
    {Op::prepare, XCAM_RETURN_ERROR_ORDER, aiq_test_state::started},
    {Op::start, XCAM_RETURN_ERROR_ORDER, aiq_test_state::started},
    {Op::stop, XCAM_RETURN_NO_ERROR, aiq_test_state::prepared},
    {Op::start, XCAM_RETURN_NO_ERROR, aiq_test_state::started},
};

// Runs every row of kLifeCycle in order on one handle, checking the status and then the reported
// state. A failed ASSERT returns from this helper only, so the calling test goes on.
template <typename Ctx> void walk_life_cycle(Ctx *ctx)
{
    int i = 0;
    for (const Step &step : kLifeCycle) {
        // The row index names the failing step in the output.
        SCOPED_TRACE("step " + std::to_string(i++));
        EXPECT_EQ(run(step.op, ctx), step.expected);
        aiq_test_ctx info;
        ASSERT_TRUE(aiq_test_ctx_info(ctx, &info));
        EXPECT_EQ(info.state, step.state_after);
    }
}

TEST_F(AiqSysctl, RefusesLifeCycleStepsOutOfOrder)
{
    rk_aiq_sys_ctx_t *ctx = new_ctx();
    ASSERT_NE(ctx, nullptr);
    walk_life_cycle(ctx);
}

// Deinit must release a context whether it was only initialised or already running. A later
// context gets a new address. A released handle is refused by every life-cycle step, and releasing
// it again is harmless.
TEST_F(AiqSysctl, DeinitReleasesAContextInAnyStateForGood)
{
    rk_aiq_sys_ctx_t *fresh = new_ctx();
    rk_aiq_sys_ctx_t *running = new_ctx();
    ASSERT_EQ(run(Op::prepare, running), XCAM_RETURN_NO_ERROR);
    ASSERT_EQ(run(Op::start, running), XCAM_RETURN_NO_ERROR);
    // Exactly 2, because SetUp reset the engine before this test.
    ASSERT_EQ(aiq_test_ctx_count(), 2u);
    rk_aiq_uapi2_sysctl_deinit(fresh);
    rk_aiq_uapi2_sysctl_deinit(running);
    EXPECT_EQ(aiq_test_ctx_count(), 0u);
    rk_aiq_sys_ctx_t *later = new_ctx();
    // Released addresses are not handed out again, so a stale handle cannot silently reach a new
    // context.
    EXPECT_NE(later, fresh);
    EXPECT_NE(later, running);
    for (Op op : {Op::prepare, Op::start, Op::stop})
        EXPECT_EQ(run(op, running), XCAM_RETURN_ERROR_PARAM);
    rk_aiq_uapi2_sysctl_deinit(running); // a second release changes nothing
    // The one context left is later.
    EXPECT_EQ(aiq_test_ctx_count(), 1u);
}

// Refused: a null or empty sensor name, a sensor absent from the static camera list (imx415), and
// a null or empty directory. None of them may leave a context behind.
TEST_F(AiqSysctl, InitRefusesAnUnknownSensorOrAMissingDirectory)
{
    EXPECT_EQ(rk_aiq_uapi2_sysctl_init(nullptr, "/etc/iqfiles", nullptr, nullptr), nullptr);
    EXPECT_EQ(rk_aiq_uapi2_sysctl_init("", "/etc/iqfiles", nullptr, nullptr), nullptr);
    EXPECT_EQ(rk_aiq_uapi2_sysctl_init("imx415", "/etc/iqfiles", nullptr, nullptr), nullptr);
    EXPECT_EQ(rk_aiq_uapi2_sysctl_init("sim_sensor_1", nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(rk_aiq_uapi2_sysctl_init("sim_sensor_1", "", nullptr, nullptr), nullptr);
    EXPECT_EQ(aiq_test_ctx_count(), 0u);
}

// The sensor and directory differ from new_ctx's defaults, so the assertions below cannot pass on
// defaults.
TEST_F(AiqSysctl, RecordsTheSensorDirectoryAndWorkingModeOfAContext)
{
    rk_aiq_sys_ctx_t *ctx = rk_aiq_uapi2_sysctl_init("sim_sensor_3", "/opt/iq", nullptr, nullptr);
    ASSERT_EQ(rk_aiq_uapi2_sysctl_prepare(ctx, 0, 0, RK_AIQ_WORKING_MODE_ISP_HDR2),
              XCAM_RETURN_NO_ERROR);
    aiq_test_ctx info;
    ASSERT_TRUE(aiq_test_ctx_info(ctx, &info));
    EXPECT_FALSE(info.group);
    EXPECT_EQ(info.sensors, std::vector<std::string>{"sim_sensor_3"});
    EXPECT_EQ(info.iq_dir, "/opt/iq");
    EXPECT_EQ(info.working_mode, RK_AIQ_WORKING_MODE_ISP_HDR2);
}

TEST_F(AiqSysctl, PrepareRefusesAnUnknownWorkingMode)
{
    rk_aiq_sys_ctx_t *ctx = new_ctx();
    // Only the refusal is checked; the state must stay initialised.
    EXPECT_EQ(rk_aiq_uapi2_sysctl_prepare(ctx, 0, 0, static_cast<rk_aiq_working_mode_t>(16 + 1)),
              XCAM_RETURN_ERROR_PARAM);
    EXPECT_EQ(state_of(ctx), aiq_test_state::initialised);
}

// By default, indices 0 to 7 hold sim_sensor_<i>, with phyId equal to i.
TEST_F(AiqSysctl, EnumeratesTheDefaultCameras)
{
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        rk_aiq_static_info_t info;
        ASSERT_EQ(rk_aiq_uapi2_sysctl_enumStaticMetas(i, &info), XCAM_RETURN_NO_ERROR);
        EXPECT_STREQ(info.sensor_info.sensor_name, ("sim_sensor_" + std::to_string(i)).c_str());
        EXPECT_EQ(info.sensor_info.phyId, i);
    }
}

TEST_F(AiqSysctl, ReportsNoCameraOutsideTheIndicesAndLeavesTheRecordAlone)
{
    // Clears slot 4, so index 4 becomes empty while lying inside the range.
    ASSERT_TRUE(aiq_test_set_static_info(4, nullptr, 0));
    // -1 and 8 lie outside 0..7, and 4 is the slot just emptied.
    for (int index : {-1, 8, 4}) {
        SCOPED_TRACE(index);
        rk_aiq_static_info_t info;
        // Every byte is set to 0x5a beforehand, so an unchanged phyId of 0x5a5a5a5a shows the call
        // left the record alone.
        std::memset(&info, 0x5a, sizeof(info));
        EXPECT_EQ(rk_aiq_uapi2_sysctl_enumStaticMetas(index, &info), XCAM_RETURN_ERROR_OUTOFRANGE);
        EXPECT_EQ(info.sensor_info.phyId, 0x5a5a5a5a);
    }
    // A sensor can be initialised only while it is in the static list.
    EXPECT_EQ(rk_aiq_uapi2_sysctl_init("sim_sensor_4", "/etc/iqfiles", nullptr, nullptr), nullptr);
}

TEST_F(AiqSysctl, TakesCamerasThatTestsSet)
{
    // Replaces slot 2's name and sets phyId -1. Index 8, a 32-character name and an empty name are
    // refused.
    EXPECT_TRUE(aiq_test_set_static_info(2, "m01_b_imx415 1-001a", -1));
    EXPECT_FALSE(aiq_test_set_static_info(8, "x", 0));
    EXPECT_FALSE(aiq_test_set_static_info(1, std::string(32, 'n').c_str(), 0));
    EXPECT_FALSE(aiq_test_set_static_info(1, "", 0));
    rk_aiq_static_info_t info;
    ASSERT_EQ(rk_aiq_uapi2_sysctl_enumStaticMetas(2, &info), XCAM_RETURN_NO_ERROR);
    EXPECT_STREQ(info.sensor_info.sensor_name, "m01_b_imx415 1-001a");
    EXPECT_EQ(info.sensor_info.phyId, -1);
    EXPECT_NE(rk_aiq_uapi2_sysctl_init("m01_b_imx415 1-001a", "/etc/iqfiles", nullptr, nullptr),
              nullptr);
    // Slot 2's old name is gone, so it no longer initialises.
    EXPECT_EQ(rk_aiq_uapi2_sysctl_init("sim_sensor_2", "/etc/iqfiles", nullptr, nullptr), nullptr);
}

// Each sensor keeps its own main and sub scene; sim_sensor_2 never had one set.
TEST_F(AiqSysctl, KeepsTheScenePreSetPerSensor)
{
    EXPECT_EQ(rk_aiq_uapi2_sysctl_preInit_scene("sim_sensor_0", "hdr", "night"),
              XCAM_RETURN_NO_ERROR);
    EXPECT_EQ(rk_aiq_uapi2_sysctl_preInit_scene("sim_sensor_1", "normal", "day"),
              XCAM_RETURN_NO_ERROR);
    std::string main, sub;
    ASSERT_TRUE(aiq_test_scene("sim_sensor_0", &main, &sub));
    EXPECT_EQ(main + "/" + sub, "hdr/night");
    ASSERT_TRUE(aiq_test_scene("sim_sensor_1", &main, &sub));
    EXPECT_EQ(main + "/" + sub, "normal/day");
    EXPECT_FALSE(aiq_test_scene("sim_sensor_2", &main, &sub));
}

// An unknown or null sensor, and an empty or null scene name, are refused, and nothing is stored
// for sim_sensor_0.
TEST_F(AiqSysctl, RefusesAScenePreSetWithoutSensorOrNames)
{
    EXPECT_EQ(rk_aiq_uapi2_sysctl_preInit_scene("imx415", "normal", "day"),
              XCAM_RETURN_ERROR_PARAM);
    EXPECT_EQ(rk_aiq_uapi2_sysctl_preInit_scene(nullptr, "normal", "day"), XCAM_RETURN_ERROR_PARAM);
    EXPECT_EQ(rk_aiq_uapi2_sysctl_preInit_scene("sim_sensor_0", "", "day"),
              XCAM_RETURN_ERROR_PARAM);
    EXPECT_EQ(rk_aiq_uapi2_sysctl_preInit_scene("sim_sensor_0", "normal", nullptr),
              XCAM_RETURN_ERROR_PARAM);
    std::string main, sub;
    EXPECT_FALSE(aiq_test_scene("sim_sensor_0", &main, &sub));
}

// Each armed fault fails its operation once with the armed status. The start fault is armed with a
// further 1: the first start passes and the second fails with -14. A failed prepare leaves the
// state initialised. The failed init makes new_ctx return null. Afterwards no armed fault is left
// pending.
TEST_F(AiqSysctl, FailsAnyOperationWithTheArmedStatus)
{
    rk_aiq_sys_ctx_t *ctx = new_ctx();
    rk_aiq_static_info_t info;
    fault_inject("rk_aiq_uapi2_sysctl_enumStaticMetas", -11);
    fault_inject("rk_aiq_uapi2_sysctl_preInit_scene", -12);
    fault_inject("rk_aiq_uapi2_sysctl_prepare", -13);
    fault_inject("rk_aiq_uapi2_sysctl_start", -14, 1);
    fault_inject("rk_aiq_uapi2_sysctl_init", -15);
    EXPECT_EQ(rk_aiq_uapi2_sysctl_enumStaticMetas(0, &info), -11);
    EXPECT_EQ(rk_aiq_uapi2_sysctl_preInit_scene("sim_sensor_0", "normal", "day"), -12);
    EXPECT_EQ(run(Op::prepare, ctx), -13);
    EXPECT_EQ(state_of(ctx), aiq_test_state::initialised);
    EXPECT_EQ(run(Op::prepare, ctx), XCAM_RETURN_NO_ERROR);
    EXPECT_EQ(run(Op::start, ctx), XCAM_RETURN_NO_ERROR);
    EXPECT_EQ(run(Op::stop, ctx), XCAM_RETURN_NO_ERROR);
    EXPECT_EQ(run(Op::start, ctx), -14);
    EXPECT_EQ(new_ctx(), nullptr);
    EXPECT_EQ(fault_pending(), 0u);
}

// Names are copied in order, and sns_num counts them. The directory is /etc/iqfiles unless a case
// overrides it.
rk_aiq_camgroup_instance_cfg_t group_cfg(std::initializer_list<const char *> sensors)
{
    rk_aiq_camgroup_instance_cfg_t cfg = {};
    for (const char *sensor : sensors)
        cfg.sns_ent_nm_array[cfg.sns_num++] = sensor;
    cfg.config_file_dir = "/etc/iqfiles";
    return cfg;
}

// The group walks the same life-cycle table. It is destroyed once, refused on a second destroy,
// and leaves no context behind.
TEST_F(AiqCamgroup, RefusesLifeCycleStepsOutOfOrder)
{
    auto cfg = group_cfg({"sim_sensor_0", "sim_sensor_1"});
    rk_aiq_camgroup_ctx_t *group = rk_aiq_uapi2_camgroup_create(&cfg);
    ASSERT_NE(group, nullptr);
    walk_life_cycle(group);
    EXPECT_EQ(rk_aiq_uapi2_camgroup_destroy(group), XCAM_RETURN_NO_ERROR);
    EXPECT_EQ(rk_aiq_uapi2_camgroup_destroy(group), XCAM_RETURN_ERROR_PARAM);
    EXPECT_EQ(aiq_test_ctx_count(), 0u);
}

// Sensors are kept in the order given, not sorted, and the record shows a group.
TEST_F(AiqCamgroup, RecordsItsSensorsInOrder)
{
    auto cfg = group_cfg({"sim_sensor_2", "sim_sensor_0", "sim_sensor_7"});
    rk_aiq_camgroup_ctx_t *group = rk_aiq_uapi2_camgroup_create(&cfg);
    aiq_test_ctx info;
    ASSERT_TRUE(aiq_test_ctx_info(group, &info));
    EXPECT_TRUE(info.group);
    EXPECT_EQ(info.sensors,
              (std::vector<std::string>{"sim_sensor_2", "sim_sensor_0", "sim_sensor_7"}));
    EXPECT_EQ(info.iq_dir, "/etc/iqfiles");
}

// Each configuration must be refused without leaving a context behind. "nine" names one sensor but
// claims 9.
TEST_F(AiqCamgroup, RefusesAConfigurationItCannotRun)
{
    struct Case {
        const char *why;
        rk_aiq_camgroup_instance_cfg_t cfg;
    };
    auto no_dir = group_cfg({"sim_sensor_0"});
    no_dir.config_file_dir = nullptr;
    auto nine = group_cfg({"sim_sensor_0"});
    nine.sns_num = 9;
    const Case cases[] = {
        {"no sensor", group_cfg({})},
        {"too many sensors", nine},
        {"an unknown sensor", group_cfg({"sim_sensor_0", "imx415"})},
        {"a sensor twice", group_cfg({"sim_sensor_1", "sim_sensor_1"})},
        {"a null name", group_cfg({"sim_sensor_0", nullptr})},
        {"no directory", no_dir},
    };
    // c is a copy, so create gets the address of a copy rather than of an element of the const
    // array.
    for (Case c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(rk_aiq_uapi2_camgroup_create(&c.cfg), nullptr);
    }
    EXPECT_EQ(rk_aiq_uapi2_camgroup_create(nullptr), nullptr);
    EXPECT_EQ(aiq_test_ctx_count(), 0u);
}

// A group handle cast to a system context, and the reverse, are refused by every step. Destroying
// the wrong kind, or deinit on a group handle, releases nothing, so both contexts remain.
TEST_F(AiqCamgroup, KeepsSystemAndGroupHandlesApart)
{
    auto cfg = group_cfg({"sim_sensor_0"});
    rk_aiq_camgroup_ctx_t *group = rk_aiq_uapi2_camgroup_create(&cfg);
    rk_aiq_sys_ctx_t *ctx = new_ctx("sim_sensor_1");
    auto *group_as_sys = reinterpret_cast<rk_aiq_sys_ctx_t *>(group);
    auto *sys_as_group = reinterpret_cast<rk_aiq_camgroup_ctx_t *>(ctx);
    for (Op op : {Op::prepare, Op::start, Op::stop}) {
        EXPECT_EQ(run(op, group_as_sys), XCAM_RETURN_ERROR_PARAM);
        EXPECT_EQ(run(op, sys_as_group), XCAM_RETURN_ERROR_PARAM);
    }
    EXPECT_EQ(rk_aiq_uapi2_camgroup_destroy(sys_as_group), XCAM_RETURN_ERROR_PARAM);
    rk_aiq_uapi2_sysctl_deinit(group_as_sys);
    EXPECT_EQ(aiq_test_ctx_count(), 2u);
}

// A destroy failed by a fault returns the armed status and keeps the group. The create fault makes
// a second create return null. An unarmed destroy then succeeds.
TEST_F(AiqCamgroup, AFailedDestroyKeepsTheGroup)
{
    auto cfg = group_cfg({"sim_sensor_0"});
    rk_aiq_camgroup_ctx_t *group = rk_aiq_uapi2_camgroup_create(&cfg);
    fault_inject("rk_aiq_uapi2_camgroup_destroy", -3);
    fault_inject("rk_aiq_uapi2_camgroup_create", -3);
    EXPECT_EQ(rk_aiq_uapi2_camgroup_destroy(group), -3);
    EXPECT_EQ(aiq_test_ctx_count(), 1u);
    EXPECT_EQ(rk_aiq_uapi2_camgroup_create(&cfg), nullptr);
    EXPECT_EQ(rk_aiq_uapi2_camgroup_destroy(group), XCAM_RETURN_NO_ERROR);
}

} // namespace
