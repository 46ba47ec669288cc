// Exposure properties: mode and gain flags by working mode, exposure time texts,
// exposure gain, and engine failures.

#include "isp_property_support.h"

#include <vector>

namespace {

// Pairs one block's manual-time and manual-gain flags, so that the linear and HDR blocks can be
// compared against a case with a single call.
struct ManualFlags {
    uint8_t time;
    uint8_t gain;
};

// Reads camera 0's exposure attribute from the engine by the name "exp_sw" and returns it by
// value, so each test reads it again after every setter it wants to observe.
rk_aiq_exp_sw_attr_t exp_sw()
{
    return engine_attr<rk_aiq_exp_sw_attr_t>(0, "exp_sw");
}

ManualFlags linear_flags(const rk_aiq_exp_sw_attr_t &attr)
{
    return {attr.linear_manual.manual_time, attr.linear_manual.manual_gain};
}

ManualFlags hdr_flags(const rk_aiq_exp_sw_attr_t &attr)
{
    return {attr.hdr_manual.manual_time, attr.hdr_manual.manual_gain};
}

// The block label goes into each failure message, so a mismatch says whether the linear or the HDR
// block was wrong.
void expect_flags(const ManualFlags &actual, const ManualFlags &expected, const char *block)
{
    EXPECT_EQ(actual.time, expected.time) << block << " manual-time flag";
    EXPECT_EQ(actual.gain, expected.gain) << block << " manual-gain flag";
}

using IspExposure = IspPropertyTest;

// The exposure mode sets both flags in the block of the current working mode only, and leaves the
// other block at 0. The cases show that only the exact text "auto" means automatic: "Auto" and ""
// both give manual. Going back to "auto" sets the operation mode but keeps flags that an earlier
// "manual" set, as the fourth case shows with linear flags {1, 1} under RK_AIQ_OP_MODE_AUTO.
TEST_F(IspExposure, ExposureModeSetsTheFlagsOfTheWorkingModesBlockOnly)
{
    struct Case {
        const char *name;
        bool hdr;
        std::vector<const char *> modes; // set in this order
        rk_aiq_op_mode_t op_mode;
        ManualFlags linear;
        ManualFlags hdr_block;
    };
    const Case cases[] = {
        {"auto from the start", false, {"auto"}, RK_AIQ_OP_MODE_AUTO, {0, 0}, {0, 0}},
        {"manual, linear", false, {"manual"}, RK_AIQ_OP_MODE_MANUAL, {1, 1}, {0, 0}},
        {"manual, HDR", true, {"manual"}, RK_AIQ_OP_MODE_MANUAL, {0, 0}, {1, 1}},
        {"auto after manual keeps the flags",
         false,
         {"manual", "auto"},
         RK_AIQ_OP_MODE_AUTO,
         {1, 1},
         {0, 0}},
        {"case differs: manual", false, {"Auto"}, RK_AIQ_OP_MODE_MANUAL, {1, 1}, {0, 0}},
        {"empty text: manual", true, {""}, RK_AIQ_OP_MODE_MANUAL, {0, 0}, {1, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case restarts, because its expected flags assume that no earlier case has set any.
        restart();
        // The working mode is chosen before the exposure mode is set, because the setter picks the
        // block from the mode in force at the time of the call.
        set_hdr_working_mode(c.hdr);
        for (const char *mode : c.modes)
            EXPECT_EQ(rk_isp_set_exposure_mode(0, mode), 0);
        rk_aiq_exp_sw_attr_t attr = exp_sw();
        EXPECT_EQ(attr.op_mode, c.op_mode);
        expect_flags(linear_flags(attr), c.linear, "linear");
        expect_flags(hdr_flags(attr), c.hdr_block, "HDR");
        const char *stored = nullptr;
        EXPECT_EQ(rk_isp_get_exposure_mode(0, &stored), 0);
        ASSERT_NE(stored, nullptr);
        // The getter returns the last text exactly as it was given, so "Auto" and "" are stored as
        // they are even though the engine treats them as manual.
        EXPECT_STREQ(stored, c.modes.back());
    }
}

// The gain mode writes manual_gain in both the linear and the HDR block whatever the working mode
// is. It leaves the operation mode and both time flags as the earlier manual exposure left them.
// "AUTO" gives 1 because only the exact lower-case text counts as automatic.
TEST_F(IspExposure, GainModeSetsBothGainFlagsInEitherWorkingMode)
{
    struct Case {
        bool hdr;
        const char *mode;
        uint8_t gain_flag;
    };
    const Case cases[] = {{false, "auto", 0},
                          {false, "manual", 1},
                          {true, "auto", 0},
                          {true, "manual", 1},
                          {true, "AUTO", 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.hdr ? " in HDR mode" : " in linear mode"));
        restart();
        set_hdr_working_mode(c.hdr);
        // Manual exposure first, so that the time flag and operation mode are set.
        ASSERT_EQ(rk_isp_set_exposure_mode(0, "manual"), 0);
        rk_aiq_exp_sw_attr_t before = exp_sw();
        EXPECT_EQ(rk_isp_set_gain_mode(0, c.mode), 0);
        rk_aiq_exp_sw_attr_t after = exp_sw();
        EXPECT_EQ(after.linear_manual.manual_gain, c.gain_flag);
        EXPECT_EQ(after.hdr_manual.manual_gain, c.gain_flag);
        EXPECT_EQ(after.op_mode, before.op_mode);
        EXPECT_EQ(after.linear_manual.manual_time, before.linear_manual.manual_time);
        EXPECT_EQ(after.hdr_manual.manual_time, before.hdr_manual.manual_time);
        // The gain mode is stored under isp.0.exposure:gain_mode exactly as it was passed, case
        // included.
        EXPECT_EQ(stored_text("isp.0.exposure:gain_mode"), c.mode);
    }
}

// Exposure time takes a decimal or a numerator/denominator text. Its value is written to the
// linear time and to every entry of the HDR time array, while the operation mode stays auto and
// manual_time stays 0. Setting a time therefore does not switch exposure to manual. For example,
// "1/30" becomes 0.033333335f, which is 1/30 rounded to single precision.
TEST_F(IspExposure, ExposureTimeTakesANumberOrAFractionForAllFourTimes)
{
    struct Case {
        const char *text;
        float time;
    };
    // Expected values are the single-precision results the engine must hold.
    const Case cases[] = {{"1/30", 0.033333335f}, {"0.01", 0.01f}, {"2/1", 2.0f}};
    // There is no restart between cases, so each case overwrites the time the previous case left.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(rk_isp_set_exposure_time(0, c.text), 0);
        rk_aiq_exp_sw_attr_t attr = exp_sw();
        EXPECT_FLOAT_EQ(attr.linear_manual.time, c.time);
        for (float hdr_time : attr.hdr_manual.time)
            EXPECT_FLOAT_EQ(hdr_time, c.time);
        EXPECT_EQ(attr.op_mode, RK_AIQ_OP_MODE_AUTO);
        EXPECT_EQ(attr.linear_manual.manual_time, 0);
        const char *stored = nullptr;
        ASSERT_EQ(rk_isp_get_exposure_time(0, &stored), 0);
        ASSERT_NE(stored, nullptr);
        EXPECT_STREQ(stored, c.text);
    }
}

// Every text here is refused with -1 before the engine is reached, and the time "1/50" set earlier
// stays both stored and applied. The refused texts include a zero denominator, a missing numerator
// or denominator, nan and inf. "1/1e-50" is refused too: it evaluates to 1e50, which is beyond the
// largest float.
TEST_F(IspExposure, ExposureTimeThatNamesNoNumberIsRefusedAndNeitherAppliedNorStored)
{
    ASSERT_EQ(rk_isp_set_exposure_time(0, "1/50"), 0);
    rk_aiq_exp_sw_attr_t before = exp_sw();
    for (const char *text :
         {"abc", "", "1/0", "0/0", "/30", "1/", "1/abc", "nan", "inf", "1/1e-50"}) {
        SCOPED_TRACE(text);
        int ret = 0;
        // touches_engine reports whether the wrapped call reached the engine at all, so a refusal
        // must happen before any engine read or write.
        bool touched = touches_engine([&] { ret = rk_isp_set_exposure_time(0, text); });
        EXPECT_EQ(ret, -1);
        EXPECT_FALSE(touched);
        EXPECT_EQ(stored_text("isp.0.exposure:exposure_time"), "1/50");
        EXPECT_FLOAT_EQ(exp_sw().linear_manual.time, before.linear_manual.time);
    }
}

// The integer gain 8 is written as 8.0f to the linear gain and to each HDR gain, and the getter
// gives back the stored integer.
TEST_F(IspExposure, ExposureGainGoesIntoAllFourGainsAsFloat)
{
    ASSERT_EQ(rk_isp_set_exposure_gain(0, 8), 0);
    rk_aiq_exp_sw_attr_t attr = exp_sw();
    EXPECT_FLOAT_EQ(attr.linear_manual.gain, 8.0f);
    for (float gain : attr.hdr_manual.gain)
        EXPECT_FLOAT_EQ(gain, 8.0f);
    int stored = 0;
    ASSERT_EQ(rk_isp_get_exposure_gain(0, &stored), 0);
    EXPECT_EQ(stored, 8);
}

// When the engine fails, the setter returns the engine's own error code rather than -1, but the
// requested value 4 is still stored. The engine keeps the gain of 1.0f that the test expects after
// a restart.
TEST_F(IspExposure, EngineFailuresAreReturnedAndTheValueIsStoredAllTheSame)
{
    struct Case {
        const char *fault_op;
        int code;
    };
    // A failed read writes nothing either: the record it left is unknown.
    const Case cases[] = {
        {"rk_aiq_user_api2_ae_setExpSwAttr", XCAM_RETURN_ERROR_FAILED},
        {"rk_aiq_user_api2_ae_getExpSwAttr", XCAM_RETURN_ERROR_PARAM},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault_op);
        restart();
        fault_inject(c.fault_op, c.code);
        EXPECT_EQ(rk_isp_set_exposure_gain(0, 4), c.code);
        EXPECT_EQ(stored_int("isp.0.exposure:exposure_gain"), 4);
        EXPECT_FLOAT_EQ(exp_sw().linear_manual.gain, 1.0f) << "the engine's own gain stays";
    }
}

// Camera numbers -1 and 8 lie outside the table, and camera 1 has no context here. Each of the six
// calls is refused with -1 and logs one error line, so there are six lines in all. The output
// arguments keep their sentinel values "x" and 7.
TEST_F(IspExposure, EverySetterAndGetterRefusesACameraWithoutContext)
{
    const char *text = "x";
    int number = 7;
    for (int cam : {-1, 1, 8}) {
        SCOPED_TRACE(cam);
        std::string out = capture_output([&] {
                              EXPECT_EQ(rk_isp_set_exposure_mode(cam, "manual"), -1);
                              EXPECT_EQ(rk_isp_set_gain_mode(cam, "manual"), -1);
                              EXPECT_EQ(rk_isp_set_exposure_time(cam, "1/30"), -1);
                              EXPECT_EQ(rk_isp_set_exposure_gain(cam, 2), -1);
                              EXPECT_EQ(rk_isp_get_exposure_mode(cam, &text), -1);
                              EXPECT_EQ(rk_isp_get_exposure_gain(cam, &number), -1);
                          }).out;
        EXPECT_EQ(log_count(out, 'E', "camera_id is over 3 or not init"), 6);
        EXPECT_STREQ(text, "x");
        EXPECT_EQ(number, 7);
    }
    EXPECT_EQ(stored_text("isp.1.exposure:exposure_mode"), "<none>");
}

} // namespace
