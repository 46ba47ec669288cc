// Camera engine stand-in: the attribute families behind exposure, white balance,
// colour-space conversion, LDCH, denoise, DRC, mirror/flip and the lens.

#include "aiq_test_support.h"

#include "aiq_af_testing.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace {

// Puts any integer into an enum field, as a C caller can; a cast would be
// undefined for values outside the enum's range.
template <typename E> void set_raw(E &field, int raw)
{
    // Used below to plant modes the enum may not name, such as white-balance mode 2 and area modes
    // 6 and 99, exactly as a C caller would pass them.
    std::memcpy(&field, &raw, sizeof field);
}

using Call = std::function<XCamReturn(const rk_aiq_sys_ctx_t *ctx)>;

// One entry per engine operation; the name labels each failure through SCOPED_TRACE and is also
// the key that fault_inject arms in the first test.
struct Op {
    const char *name;
    Call call; // with values the engine accepts
};

// Builds a denoise record in sync mode with the given percent. The operation table uses 0.3, which
// is accepted; nr() below passes 1.01, -0.01 and NaN, which are refused.
rk_aiq_nr_strength_t strength(float percent)
{
    // Value-initialised so every field other than sync_mode and percent is zero, and only percent
    // can make a record good or bad.
    rk_aiq_nr_strength_t record{};
    record.sync.sync_mode = RK_AIQ_UAPI_MODE_SYNC;
    record.percent = percent;
    return record;
}

// Each operation of these families, called with good values.
const Op kOps[] = {
    {"rk_aiq_user_api2_ae_getLinExpAttr",
     [](auto ctx) {
         // Getters are called into a zeroed record; these cases check only the returned status,
         // not what the engine wrote.
         rk_aiq_exp_lin_attr_t attr{};
         return rk_aiq_user_api2_ae_getLinExpAttr(ctx, &attr);
     }},
    {"rk_aiq_user_api2_ae_setLinExpAttr",
     [](auto ctx) { return rk_aiq_user_api2_ae_setLinExpAttr(ctx, rk_aiq_exp_lin_attr_t{}); }},
    {"rk_aiq_user_api2_awb_GetWpModeAttrib",
     [](auto ctx) {
         rk_aiq_wb_op_mode_attr_t attr{};
         return rk_aiq_user_api2_awb_GetWpModeAttrib(ctx, &attr);
     }},
    {"rk_aiq_user_api2_awb_SetWpModeAttrib",
     [](auto ctx) {
         // Unlike the colour-space and LDCH setters, this setter and the linear-exposure setter
         // take their record by value.
         return rk_aiq_user_api2_awb_SetWpModeAttrib(ctx, rk_aiq_wb_op_mode_attr_t{});
     }},
    {"rk_aiq_uapi2_setMWBCT", [](auto ctx) { return rk_aiq_uapi2_setMWBCT(ctx, 6500); }},
    {"rk_aiq_user_api2_acsm_GetAttrib",
     [](auto ctx) {
         rk_aiq_acsm_attrib_t attr{};
         return rk_aiq_user_api2_acsm_GetAttrib(ctx, &attr);
     }},
    {"rk_aiq_user_api2_acsm_SetAttrib",
     [](auto ctx) {
         rk_aiq_acsm_attrib_t attr{};
         return rk_aiq_user_api2_acsm_SetAttrib(ctx, &attr);
     }},
    {"rk_aiq_user_api2_aldch_GetAttrib",
     [](auto ctx) {
         rk_aiq_ldch_attrib_t attr{};
         return rk_aiq_user_api2_aldch_GetAttrib(ctx, &attr);
     }},
    {"rk_aiq_user_api2_aldch_SetAttrib",
     [](auto ctx) {
         rk_aiq_ldch_attrib_t attr{};
         return rk_aiq_user_api2_aldch_SetAttrib(ctx, &attr);
     }},
    {"rk_aiq_user_api2_aynrV3_SetStrength",
     [](auto ctx) {
         // The three denoise families share one record type, so one helper serves all of them.
         rk_aiq_nr_strength_t record = strength(0.3f);
         return rk_aiq_user_api2_aynrV3_SetStrength(ctx, &record);
     }},
    {"rk_aiq_user_api2_abayer2dnrV2_SetStrength",
     [](auto ctx) {
         rk_aiq_nr_strength_t record = strength(0.3f);
         return rk_aiq_user_api2_abayer2dnrV2_SetStrength(ctx, &record);
     }},
    {"rk_aiq_user_api2_abayertnrV2_SetStrength",
     [](auto ctx) {
         rk_aiq_nr_strength_t record = strength(0.3f);
         return rk_aiq_user_api2_abayertnrV2_SetStrength(ctx, &record);
     }},
    {"rk_aiq_uapi2_setDrcGain", [](auto ctx) { return rk_aiq_uapi2_setDrcGain(ctx, 2, 0.1f, 16); }},
    {"rk_aiq_uapi2_setMirrorFlip",
     [](auto ctx) { return rk_aiq_uapi2_setMirrorFlip(ctx, true, false, 4); }},
    {"rk_aiq_uapi2_setFocusMode",
     [](auto ctx) { return rk_aiq_uapi2_setFocusMode(ctx, RK_AIQ_AF_MODE_MANUAL); }},
    {"rk_aiq_uapi2_getZoomRange",
     [](auto ctx) {
         // Only the status is checked here; the lens test further down checks the values a getter
         // fills in.
         rk_aiq_af_zoomrange range{};
         return rk_aiq_uapi2_getZoomRange(ctx, &range);
     }},
    {"rk_aiq_uapi2_getOpZoomPosition",
     [](auto ctx) {
         // Zoom position comes back as an int, while focus position below comes back as a short.
         int pos = 0;
         return rk_aiq_uapi2_getOpZoomPosition(ctx, &pos);
     }},
    {"rk_aiq_uapi2_setOpZoomPosition",
     [](auto ctx) { return rk_aiq_uapi2_setOpZoomPosition(ctx, 10); }},
    {"rk_aiq_uapi2_endOpZoomChange", [](auto ctx) { return rk_aiq_uapi2_endOpZoomChange(ctx); }},
    {"rk_aiq_uapi2_getFocusRange",
     [](auto ctx) {
         rk_aiq_af_focusrange range{};
         return rk_aiq_uapi2_getFocusRange(ctx, &range);
     }},
    {"rk_aiq_uapi2_getFocusPosition",
     [](auto ctx) {
         short pos = 0;
         return rk_aiq_uapi2_getFocusPosition(ctx, &pos);
     }},
    {"rk_aiq_uapi2_setFocusPosition",
     [](auto ctx) { return rk_aiq_uapi2_setFocusPosition(ctx, 10); }},
};

using AiqFamilies = AiqTest;

// The group is made on sim_sensor_1, so it and ctx (sim_sensor_0) never name the same sensor. For
// each operation, both kinds of handle must succeed. An armed fault must then fail exactly the
// next call on ctx with the armed status, and the call after it must succeed again.
TEST_F(AiqFamilies, EveryOperationWorksOnSystemAndGroupContextsAndFailsOnDemand)
{
    rk_aiq_sys_ctx_t *ctx = new_ctx();
    ASSERT_NE(ctx, nullptr);
    rk_aiq_camgroup_instance_cfg_t cfg{};
    cfg.sns_ent_nm_array[0] = "sim_sensor_1";
    cfg.sns_num = 1;
    cfg.config_file_dir = "/etc/iqfiles";
    rk_aiq_camgroup_ctx_t *group = rk_aiq_uapi2_camgroup_create(&cfg);
    ASSERT_NE(group, nullptr);
    for (const Op &op : kOps) {
        SCOPED_TRACE(op.name);
        EXPECT_EQ(op.call(ctx), XCAM_RETURN_NO_ERROR);
        // A group handle passes through the system-context entry points by a cast, so the engine
        // has to tell the two kinds apart from the pointer alone.
        EXPECT_EQ(op.call(reinterpret_cast<rk_aiq_sys_ctx_t *>(group)), XCAM_RETURN_NO_ERROR);
        // Armed only after both good calls, so the fault can fall on the third call and no other.
        fault_inject(op.name, -7);
        // The cast is needed because -7 is not a named XCamReturn value.
        EXPECT_EQ(static_cast<int>(op.call(ctx)), -7);
        // The fault is spent after one failure, so the same call now succeeds.
        EXPECT_EQ(op.call(ctx), XCAM_RETURN_NO_ERROR);
    }
}

// Three bad handles: a null one, one the engine has released, and the address of a stack int the
// engine never issued. Every operation must refuse all three with ERROR_PARAM, so the engine must
// recognise only handles it issued and still holds.
TEST_F(AiqFamilies, NullUnknownAndReleasedContextsAreRefused)
{
    rk_aiq_sys_ctx_t *released = new_ctx();
    ASSERT_NE(released, nullptr);
    // Released before use; from here on the pointer is only passed as a value, never read through
    // by the test.
    rk_aiq_uapi2_sysctl_deinit(released);
    int not_a_context = 0;
    const rk_aiq_sys_ctx_t *bad[] = {nullptr, released,
                                     reinterpret_cast<const rk_aiq_sys_ctx_t *>(&not_a_context)};
    for (const Op &op : kOps) {
        SCOPED_TRACE(op.name);
        for (const rk_aiq_sys_ctx_t *ctx : bad)
            EXPECT_EQ(op.call(ctx), XCAM_RETURN_ERROR_PARAM);
    }
}

TEST_F(AiqFamilies, ValuesOutOfRangeAreRefusedAndChangeNothing)
{
    rk_aiq_sys_ctx_t *ctx = new_ctx();
    ASSERT_NE(ctx, nullptr);
    // NaN fails every ordered comparison, so a bounds check alone would not catch it; NaN
    // therefore gets its own cases beside the bounds.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char *name;
        Call call;
    };
    // Each call reads the current linear exposure attribute, applies one edit and writes the
    // record back. The written record then differs from a stored, valid one in a single field. The
    // getter's status is not checked.
    auto lin = [](auto edit) {
        return [edit](const rk_aiq_sys_ctx_t *c) {
            rk_aiq_exp_lin_attr_t attr{};
            rk_aiq_user_api2_ae_getLinExpAttr(c, &attr);
            edit(attr);
            return rk_aiq_user_api2_ae_setLinExpAttr(c, attr);
        };
    };
    // Every denoise case goes through the aynrV3 setter only.
    auto nr = [](float percent) {
        return [percent](const rk_aiq_sys_ctx_t *c) {
            rk_aiq_nr_strength_t record = strength(percent);
            return rk_aiq_user_api2_aynrV3_SetStrength(c, &record);
        };
    };
    // Each value lies outside what the engine takes, next to an accepted counterpart in kOps.
    // Examples: colour temperature 1000 and 13000 against 6500, DRC gain 0.5 against 2, alpha 1.5
    // against 0.1, clip 65 against 16, zoom 1001 and -1 against 10. Focus mode 3 is a value the
    // enum does not name.
    const Case cases[] = {
        {"backlight strength 101", lin([](auto &a) { a.backlight.strength = 101.0f; })},
        {"over-exposure strength -1", lin([](auto &a) { a.over_exp.strength = -1.0f; })},
        {"set point NaN", lin([nan](auto &a) { a.set_point = nan; })},
        {"backlight enable 2", lin([](auto &a) { a.backlight.enable = 2; })},
        {"area mode 6", lin([](auto &a) { set_raw(a.backlight.area_mode, 6); })},
        {"area mode 99", lin([](auto &a) { set_raw(a.backlight.area_mode, 99); })},
        {"white-balance mode 2",
         [](auto c) {
             // Zeroed so that mode is the only field that is out of range.
             rk_aiq_wb_op_mode_attr_t attr{};
             set_raw(attr.mode, 2);
             return rk_aiq_user_api2_awb_SetWpModeAttrib(c, attr);
         }},
        {"colour temperature 1000", [](auto c) { return rk_aiq_uapi2_setMWBCT(c, 1000); }},
        {"colour temperature 13000", [](auto c) { return rk_aiq_uapi2_setMWBCT(c, 13000); }},
        {"full range 2",
         [](auto c) {
             rk_aiq_acsm_attrib_t attr{};
             // The rest of the record is zero, which kOps shows is accepted, so full_range = 2
             // alone must cause the refusal.
             attr.full_range = 2;
             return rk_aiq_user_api2_acsm_SetAttrib(c, &attr);
         }},
        {"conversion coefficient NaN",
         [nan](auto c) {
             rk_aiq_acsm_attrib_t attr{};
             // Only one coefficient is NaN; the all-zero matrix that kOps sets is otherwise
             // accepted.
             attr.coeff[4] = nan;
             return rk_aiq_user_api2_acsm_SetAttrib(c, &attr);
         }},
        {"LDCH enable 2",
         [](auto c) {
             rk_aiq_ldch_attrib_t attr{};
             // en takes 0 or 1 here; 2 must be refused.
             attr.en = 2;
             return rk_aiq_user_api2_aldch_SetAttrib(c, &attr);
         }},
        {"denoise strength 1.01", nr(1.01f)},
        {"denoise strength -0.01", nr(-0.01f)},
        {"denoise strength NaN", nr(nan)},
        {"null denoise record",
         [](auto c) { return rk_aiq_user_api2_aynrV3_SetStrength(c, nullptr); }},
        {"DRC gain 0.5", [](auto c) { return rk_aiq_uapi2_setDrcGain(c, 0.5f, 0.1f, 16); }},
        {"DRC alpha 1.5", [](auto c) { return rk_aiq_uapi2_setDrcGain(c, 2, 1.5f, 16); }},
        {"DRC clip 65", [](auto c) { return rk_aiq_uapi2_setDrcGain(c, 2, 0.1f, 65); }},
        {"mirror/flip skip -1",
         [](auto c) { return rk_aiq_uapi2_setMirrorFlip(c, true, true, -1); }},
        {"focus mode 3",
         [](auto c) { return rk_aiq_uapi2_setFocusMode(c, static_cast<rk_aiq_af_op_mode_t>(3)); }},
        {"zoom 1001", [](auto c) { return rk_aiq_uapi2_setOpZoomPosition(c, 1001); }},
        {"zoom -1", [](auto c) { return rk_aiq_uapi2_setOpZoomPosition(c, -1); }},
        {"focus 1024", [](auto c) { return rk_aiq_uapi2_setFocusPosition(c, 1024); }},
        {"null zoom range", [](auto c) { return rk_aiq_uapi2_getZoomRange(c, nullptr); }},
        {"null focus position", [](auto c) { return rk_aiq_uapi2_getFocusPosition(c, nullptr); }},
    };
    // All the cases run on one context, so any refused value that slipped in would show in the
    // read-back below.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(ctx), XCAM_RETURN_ERROR_PARAM);
    }
    // Nothing of the refused values arrived.
    rk_aiq_exp_lin_attr_t lin_attr{};
    // The values checked below are a fresh context's defaults: backlight off, strength 0, set
    // point 50. None of the lin edits may have replaced them.
    ASSERT_EQ(rk_aiq_user_api2_ae_getLinExpAttr(ctx, &lin_attr), XCAM_RETURN_NO_ERROR);
    EXPECT_EQ(lin_attr.backlight.enable, 0);
    EXPECT_FLOAT_EQ(lin_attr.backlight.strength, 0.0f);
    EXPECT_FLOAT_EQ(lin_attr.set_point, 50.0f);
    rk_aiq_nr_strength_t ynr{};
    // aiq_test_attr returns false when the engine never stored a record of that family; every
    // strength tried in this test was refused.
    EXPECT_FALSE(aiq_test_attr(ctx, "aynrV3", &ynr)) << "no strength was ever taken";
    rk_aiq_drc_gain_t drc{};
    EXPECT_FALSE(aiq_test_attr(ctx, "adrc", &drc)) << "no gain was ever taken";
    aiq_lens_state lens;
    // The lens keeps auto mode and positions 0, since focus mode 3, zoom 1001 and -1, and focus
    // 1024 were all refused.
    ASSERT_TRUE(aiq_test_lens(ctx, &lens));
    EXPECT_EQ(lens.mode, RK_AIQ_AF_MODE_AUTO);
    EXPECT_EQ(lens.zoom_pos, 0);
    EXPECT_EQ(lens.focus_pos, 0);
}

// Attributes set on one context must not appear on another, and must vanish when their context is
// released.
TEST_F(AiqFamilies, AttributesBelongToTheirContextAndEndWithIt)
{
    // Two live contexts on different sensors.
    rk_aiq_sys_ctx_t *first = new_ctx("sim_sensor_0");
    rk_aiq_sys_ctx_t *second = new_ctx("sim_sensor_1");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Mirror and flip both on, with a skip count of 2, are read back below from first only.
    ASSERT_EQ(rk_aiq_uapi2_setMirrorFlip(first, true, true, 2), XCAM_RETURN_NO_ERROR);
    ASSERT_EQ(rk_aiq_uapi2_setOpZoomPosition(first, 300), XCAM_RETURN_NO_ERROR);
    rk_aiq_mirror_flip_t value{};
    ASSERT_TRUE(aiq_test_attr(first, "mirror_flip", &value));
    EXPECT_TRUE(value.mirror && value.flip);
    EXPECT_EQ(value.skip_frm_cnt, 2);
    // second never had mirror/flip set, so it holds no record of it.
    EXPECT_FALSE(aiq_test_attr(second, "mirror_flip", &value));
    // Preset to -1 so that reading back 0 shows the getter wrote it. second still reads 0 while
    // first is at 300.
    int pos = -1;
    ASSERT_EQ(rk_aiq_uapi2_getOpZoomPosition(second, &pos), XCAM_RETURN_NO_ERROR);
    EXPECT_EQ(pos, 0);

    // After deinit, the test hooks find no lens and no attributes for first.
    rk_aiq_uapi2_sysctl_deinit(first);
    aiq_lens_state lens;
    EXPECT_FALSE(aiq_test_lens(first, &lens));
    EXPECT_FALSE(aiq_test_attr(first, "mirror_flip", &value));
    // A new context on first's sensor starts at zoom 0, not 300, so lens state belongs to the
    // context, not to the sensor.
    rk_aiq_sys_ctx_t *third = new_ctx("sim_sensor_0");
    ASSERT_TRUE(aiq_test_lens(third, &lens));
    EXPECT_EQ(lens.zoom_pos, 0) << "a new context starts with a fresh lens";
}

// Lens state is planted through the test hook, then read and changed through the public calls.
TEST_F(AiqFamilies, LensReportsItsRangesAndPositions)
{
    rk_aiq_sys_ctx_t *ctx = new_ctx();
    ASSERT_NE(ctx, nullptr);
    aiq_lens_state state;
    // A negative zoom minimum, and a focus range that fills a short, since getFocusPosition
    // reports through a short.
    state.zoom_min = -100;
    state.zoom_max = 400;
    state.zoom_pos = 50;
    state.focus_min = -32768;
    state.focus_max = 32767;
    state.focus_pos = -5;
    ASSERT_TRUE(aiq_test_set_lens(ctx, state));
    rk_aiq_af_zoomrange zoom{};
    ASSERT_EQ(rk_aiq_uapi2_getZoomRange(ctx, &zoom), XCAM_RETURN_NO_ERROR);
    EXPECT_EQ(zoom.min_pos, -100);
    EXPECT_EQ(zoom.max_pos, 400);
    // The focal lengths are not planted, so only their order is checked.
    EXPECT_LT(zoom.min_fl, zoom.max_fl);
    rk_aiq_af_focusrange focus{};
    ASSERT_EQ(rk_aiq_uapi2_getFocusRange(ctx, &focus), XCAM_RETURN_NO_ERROR);
    EXPECT_EQ(focus.min_pos, -32768);
    EXPECT_EQ(focus.max_pos, 32767);
    short focus_pos = 0;
    ASSERT_EQ(rk_aiq_uapi2_getFocusPosition(ctx, &focus_pos), XCAM_RETURN_NO_ERROR);
    EXPECT_EQ(focus_pos, -5);
    // Setting the exact minimums succeeds, so both range ends are inclusive.
    EXPECT_EQ(rk_aiq_uapi2_setFocusPosition(ctx, -32768), XCAM_RETURN_NO_ERROR);
    EXPECT_EQ(rk_aiq_uapi2_setOpZoomPosition(ctx, -100), XCAM_RETURN_NO_ERROR);
    // Each endOpZoomChange is counted in zoom_ends; one call here gives 1.
    EXPECT_EQ(rk_aiq_uapi2_endOpZoomChange(ctx), XCAM_RETURN_NO_ERROR);
    ASSERT_TRUE(aiq_test_lens(ctx, &state));
    EXPECT_EQ(state.focus_pos, -32768);
    EXPECT_EQ(state.zoom_pos, -100);
    EXPECT_EQ(state.zoom_ends, 1u);

    // A focus minimum above its maximum (10 > 9) is refused by the hook.
    state.focus_min = 10;
    state.focus_max = 9;
    EXPECT_FALSE(aiq_test_set_lens(ctx, state));
    EXPECT_FALSE(aiq_test_set_lens(nullptr, aiq_lens_state{}));
}

} // namespace
