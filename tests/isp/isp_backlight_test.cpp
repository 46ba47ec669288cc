// Backlight and HDR properties: HDR-mode and block-off refusals, switching the
// compensation blocks, strengths, DRC gain and the stored-only properties.

#include "isp_property_support.h"

#include <functional>

namespace {

// Read through the engine's own getter, which also works before any setter ran.
rk_aiq_exp_lin_attr_t exp_lin()
{
    // Value-initialised, so a failed getter hands the callers zeros rather than leftover memory to
    // compare.
    rk_aiq_exp_lin_attr_t attr{};
    EXPECT_EQ(rk_aiq_user_api2_ae_getLinExpAttr(rkuvc_aiq_get_ctx(0), &attr), 0);
    return attr;
}

// Compares only the seven fields that the backlight and highlight setters are expected to touch. A
// setter that changed any other field of the attribute would pass unnoticed here.
void expect_same_exp_lin(const rk_aiq_exp_lin_attr_t &a, const rk_aiq_exp_lin_attr_t &b)
{
    EXPECT_EQ(a.backlight.enable, b.backlight.enable);
    EXPECT_FLOAT_EQ(a.backlight.strength, b.backlight.strength);
    EXPECT_EQ(a.backlight.area_mode, b.backlight.area_mode);
    EXPECT_EQ(a.over_exp.enable, b.over_exp.enable);
    EXPECT_FLOAT_EQ(a.over_exp.strength, b.over_exp.strength);
    EXPECT_FLOAT_EQ(a.set_point, b.set_point);
    EXPECT_FLOAT_EQ(a.tolerance, b.tolerance);
}

using IspBacklight = IspPropertyTest;

// A setter of the linear-exposure attribute and the key it stores under.
struct LinExpSetter {
    const char *name;
    const char *key;
    std::function<int()> call;
};

// Each entry either switches its block on or sets a strength of 30 on camera 0. The HDR test
// stores "before" under each key first, so a setter that wrote despite refusing would change the
// stored text.
const LinExpSetter kLinExpSetters[] = {
    {"blc_region", "isp.0.blc:blc_region", [] { return rk_isp_set_blc_region(0, "open"); }},
    {"hlc", "isp.0.blc:hlc", [] { return rk_isp_set_hlc(0, "open"); }},
    {"blc_strength", "isp.0.blc:blc_strength", [] { return rk_isp_set_blc_strength(0, 30); }},
    {"hlc_level", "isp.0.blc:hlc_level", [] { return rk_isp_set_hlc_level(0, 30); }},
};

TEST_F(IspBacklight, LinearExposureSettersRefuseHdrModeAndKeepEngineAndStore)
{
    // Each setter gets its own restart so that blocks, store and mode left by the previous entry
    // cannot decide its outcome.
    for (const LinExpSetter &setter : kLinExpSetters) {
        SCOPED_TRACE(setter.name);
        restart();
        // Both blocks on, so that only the working mode can refuse.
        ASSERT_EQ(rk_isp_set_blc_region(0, "open"), 0);
        ASSERT_EQ(rk_isp_set_hlc(0, "open"), 0);
        // Marker text that any write by the refused setter would overwrite, whatever value it
        // stores.
        ASSERT_EQ(rk_param_set_string(setter.key, "before"), 0);
        rk_aiq_exp_lin_attr_t before = exp_lin();
        // HDR mode is switched on only after both blocks are on and the snapshot is taken, so the
        // working mode is the sole reason left for a refusal.
        set_hdr_working_mode(true);
        int ret = -1;
        bool touched = false;
        std::string out =
            capture_output([&] { touched = touches_engine([&] { ret = setter.call(); }); }).out;
        // The refusal still reports 0, so a caller can only learn of it from the error line.
        EXPECT_EQ(ret, 0);
        EXPECT_FALSE(touched);
        EXPECT_EQ(log_count(out, 'E', "Not support in HDR mode"), 1);
        EXPECT_EQ(stored_text(setter.key), "before");
        expect_same_exp_lin(exp_lin(), before);
    }
}

TEST_F(IspBacklight, StrengthOfABlockThatIsOffIsRefusedWithItsMessage)
{
    struct Case {
        const char *name;
        std::function<int()> call;
        const char *key;
        const char *message;
    };
    const Case cases[] = {
        {"blc_strength", [] { return rk_isp_set_blc_strength(0, 40); }, "isp.0.blc:blc_strength",
         "blc mode is not enabled"},
        {"hlc_level", [] { return rk_isp_set_hlc_level(0, 40); }, "isp.0.blc:hlc_level",
         "hlc mode is not enabled"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // After a restart neither block is on, so every strength in the table meets a switched-off
        // block.
        restart();
        rk_aiq_exp_lin_attr_t before = exp_lin();
        int ret = -1;
        std::string out = capture_output([&] { ret = c.call(); }).out;
        EXPECT_EQ(ret, 0);
        EXPECT_EQ(log_count(out, 'E', c.message), 1);
        // Reading -1 back shows that the refused value 40 never reached the store.
        EXPECT_EQ(stored_int(c.key), -1);
        expect_same_exp_lin(exp_lin(), before);
    }
}

// Strength 40 is first applied with the region open. Every later region call, even one that leaves
// the block on, zeroes the engine strength and sets area auto, while the store keeps 40.
TEST_F(IspBacklight, SwitchingABlockOnResetsItsStrengthInTheEngineOnly)
{
    ASSERT_EQ(rk_isp_set_blc_region(0, "open"), 0);
    ASSERT_EQ(rk_isp_set_blc_strength(0, 40), 0);
    ASSERT_FLOAT_EQ(exp_lin().backlight.strength, 40.0f);
    struct Case {
        const char *text;
        uint8_t enable;
    };
    // Only the exact text "close" switches it off.
    for (const Case &c : {Case{"Close", 1}, Case{"close", 0}, Case{"on", 1}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(rk_isp_set_blc_region(0, c.text), 0);
        rk_aiq_exp_lin_attr_t attr = exp_lin();
        EXPECT_EQ(attr.backlight.enable, c.enable);
        EXPECT_FLOAT_EQ(attr.backlight.strength, 0.0f);
        EXPECT_EQ(attr.backlight.area_mode, RK_AIQ_BLC_AREA_AUTO);
        // The store keeps the text as given, whatever the engine made of it.
        EXPECT_EQ(stored_text("isp.0.blc:blc_region"), c.text);
        EXPECT_EQ(stored_int("isp.0.blc:blc_strength"), 40);
    }
}

TEST_F(IspBacklight, HighlightSwitchAndLevelWithZeroBecomingOne)
{
    ASSERT_EQ(rk_isp_set_hlc(0, "open"), 0);
    EXPECT_EQ(exp_lin().over_exp.enable, 1);
    struct Case {
        int level;
        float strength;
        int stored;
    };
    // Level 0 is raised to 1 both in the engine and in the store. 70 passes through unchanged, and
    // 1 follows it to show that 1 itself is not altered.
    for (const Case &c : {Case{0, 1.0f, 1}, Case{70, 70.0f, 70}, Case{1, 1.0f, 1}}) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(rk_isp_set_hlc_level(0, c.level), 0);
        EXPECT_FLOAT_EQ(exp_lin().over_exp.strength, c.strength);
        int stored = 0;
        ASSERT_EQ(rk_isp_get_hlc_level(0, &stored), 0);
        EXPECT_EQ(stored, c.stored);
    }
    // Closing the block also zeroes the engine strength, unlike the stored level, which the getter
    // keeps.
    EXPECT_EQ(rk_isp_set_hlc(0, "close"), 0);
    EXPECT_EQ(exp_lin().over_exp.enable, 0);
    EXPECT_FLOAT_EQ(exp_lin().over_exp.strength, 0.0f);
}

TEST_F(IspBacklight, LinearExposureFailuresAreLoggedAndTheValueIsStored)
{
    struct Case {
        const char *name;
        const char *fault_op;
        std::function<int()> call;
        const char *key;
        const char *stored;
        const char *message; // null: the setter reports nothing
    };
    // Each case fails one engine call with XCAM_RETURN_ERROR_FAILED. The setter returns that
    // status, the value is stored anyway, and the message column gives the error line expected.
    // The blc_region write failure logs nothing.
    const Case cases[] = {
        {"hlc, read", "rk_aiq_user_api2_ae_getLinExpAttr", [] { return rk_isp_set_hlc(0, "open"); },
         "isp.0.blc:hlc", "open", "get exp attr failed"},
        {"hlc, write", "rk_aiq_user_api2_ae_setLinExpAttr",
         [] { return rk_isp_set_hlc(0, "open"); }, "isp.0.blc:hlc", "open", "set exp attr failed"},
        {"blc_region, write", "rk_aiq_user_api2_ae_setLinExpAttr",
         [] { return rk_isp_set_blc_region(0, "open"); }, "isp.0.blc:blc_region", "open", nullptr},
        {"blc_strength, read", "rk_aiq_user_api2_ae_getLinExpAttr",
         [] { return rk_isp_set_blc_strength(0, 20); }, "isp.0.blc:blc_strength", "20",
         "getLinExpAttr error"},
        {"blc_strength, write", "rk_aiq_user_api2_ae_setLinExpAttr",
         [] { return rk_isp_set_blc_strength(0, 20); }, "isp.0.blc:blc_strength", "20",
         "setLinExpAttr error"},
        {"hlc_level, write", "rk_aiq_user_api2_ae_setLinExpAttr",
         [] { return rk_isp_set_hlc_level(0, 20); }, "isp.0.blc:hlc_level", "20",
         "setLinExpAttr error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        // Both blocks are on, so the strength setters get past their enable checks and reach the
        // faulted engine call.
        ASSERT_EQ(rk_isp_set_blc_region(0, "open"), 0);
        ASSERT_EQ(rk_isp_set_hlc(0, "open"), 0);
        fault_inject(c.fault_op, XCAM_RETURN_ERROR_FAILED);
        int ret = 0;
        std::string out = capture_output([&] { ret = c.call(); }).out;
        EXPECT_EQ(ret, XCAM_RETURN_ERROR_FAILED);
        // Zero pending faults proves the faulted engine call was actually made and consumed.
        EXPECT_EQ(fault_pending(), 0u);
        // With no message, an empty pattern is counted and must come out 0, so such a setter may
        // log no error line at all.
        int expected_errors = c.message != nullptr ? 1 : 0;
        EXPECT_EQ(log_count(out, 'E', c.message != nullptr ? c.message : ""), expected_errors)
            << out;
        EXPECT_EQ(stored_text(c.key), c.stored);
    }
}

TEST_F(IspBacklight, HdrLevelSetsTheDrcGainInEitherWorkingMode)
{
    // In both working modes the level becomes the DRC gain as a float, with alpha fixed at 0.1 and
    // clip at 16.
    for (bool hdr : {false, true}) {
        SCOPED_TRACE(hdr ? "HDR" : "linear");
        set_hdr_working_mode(hdr);
        EXPECT_EQ(rk_isp_set_hdr_level(0, 5), 0);
        rk_aiq_drc_gain_t drc = engine_attr<rk_aiq_drc_gain_t>(0, "adrc");
        EXPECT_FLOAT_EQ(drc.gain, 5.0f);
        EXPECT_FLOAT_EQ(drc.alpha, 0.1f);
        EXPECT_FLOAT_EQ(drc.clip, 16.0f);
        EXPECT_EQ(stored_int("isp.0.blc:hdr_level"), 5);
    }
    // A gain the engine refuses: its status, and the level stored all the same.
    EXPECT_EQ(rk_isp_set_hdr_level(0, 0), XCAM_RETURN_ERROR_PARAM);
    EXPECT_FLOAT_EQ(engine_attr<rk_aiq_drc_gain_t>(0, "adrc").gain, 5.0f);
    EXPECT_EQ(stored_int("isp.0.blc:hdr_level"), 0);
}

TEST_F(IspBacklight, HdrAndDarkBoostAreOnlyStored)
{
    struct Case {
        const char *name;
        std::function<int()> call;
        const char *message; // null: none
    };
    const Case cases[] = {
        {"hdr", [] { return rk_isp_set_hdr(0, "hdr2"); }, nullptr},
        {"dark_boost_level", [] { return rk_isp_set_dark_boost_level(0, 3); },
         "ISP3.0 do not support tmo api"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int ret = -1;
        // ret and touched start at values the expectations reject, so a lambda that never ran
        // cannot pass.
        bool touched = true;
        std::string out =
            capture_output([&] { touched = touches_engine([&] { ret = c.call(); }); }).out;
        EXPECT_EQ(ret, 0);
        EXPECT_FALSE(touched);
        // dark_boost_level logs an error yet returns 0 and stores its value; hdr logs nothing.
        EXPECT_EQ(log_count(out, 'E', c.message != nullptr ? c.message : ""),
                  c.message != nullptr ? 1 : 0);
    }
    const char *hdr = nullptr;
    ASSERT_EQ(rk_isp_get_hdr(0, &hdr), 0);
    EXPECT_STREQ(hdr, "hdr2");
    int boost = 0;
    ASSERT_EQ(rk_isp_get_dark_boost_level(0, &boost), 0);
    EXPECT_EQ(boost, 3);
}

// Setting hdr on a running camera changes only the store. The mode is read from the store at the
// next start_camera: exactly "HDR2" gives 16, while "hdr2" and "close" give 0.
TEST_F(IspBacklight, StoredHdrTextDecidesTheNextStartOnlyWhenExactlyHdr2)
{
    for (const char *text : {"HDR2", "hdr2", "close"}) {
        SCOPED_TRACE(text);
        restart();
        ASSERT_EQ(rk_isp_set_hdr(0, text), 0);
        EXPECT_EQ(g_WDRMode[0], 0) << "the running engine keeps its mode";
        // The shutdown log is captured only to keep it out of the test output.
        capture_output([] { rk_isp_deinit(0); }).out;
        start_camera(0);
        EXPECT_EQ(g_WDRMode[0], std::string(text) == "HDR2" ? 16 : 0);
    }
}

} // namespace
