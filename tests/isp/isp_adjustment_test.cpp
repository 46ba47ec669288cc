// Picture adjustment: frame rate, colour processing, sharpness, hue mode, and
// the getter and setter pattern they share.

#include "isp_test_support.h"

#include "aiq_testing.h"
#include "fault_inject.h"
#include "isp.h"
#include "isp_internal.h"
#include "param_testing.h"

#include <climits>
#include <string>

namespace {

using IspAdjustment = IspTest;

// Reads camera `cam`'s colour processing attribute from the engine through its AIQ context; a
// failed read is recorded as a test failure and the zeroed attribute is returned.
rk_aiq_acp_attrib_t acp_of(int cam)
{
    rk_aiq_acp_attrib_t attr = {};
    EXPECT_EQ(rk_aiq_user_api2_acp_GetAttrib(rkuvc_aiq_get_ctx(cam), &attr), 0);
    return attr;
}

// Reads camera `cam`'s exposure attribute in the same way, so tests can compare frame rate fields
// before and after a setter.
rk_aiq_exp_sw_attr_t exp_sw_of(int cam)
{
    rk_aiq_exp_sw_attr_t attr = {};
    EXPECT_EQ(rk_aiq_user_api2_ae_getExpSwAttr(rkuvc_aiq_get_ctx(cam), &attr), 0);
    return attr;
}

TEST(IspPercentToByte, ScalesByTwoPointFiveFiveAndKeepsTheLowByte)
{
    // Each row truncates percent x 2.55: 1 gives 2.55, so 2; 50 gives 127.5, so 127; 99 gives
    // 252.45, so 252.
    struct Case {
        int percent;
        int byte;
    };
    // 100 x 2.55 is 254.99999999999997 in double, so it truncates to 254; 101
    // gives 257, whose low byte is 1; negatives clamp to 0, overflow to all ones.
    const Case cases[] = {{0, 0},    {1, 2},     {10, 25}, {20, 51}, {50, 127},    {80, 204},
                          {99, 252}, {100, 254}, {101, 1}, {-1, 0},  {INT_MIN, 0}, {INT_MAX, 255}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.percent);
        EXPECT_EQ(isp_percent_to_byte(c.percent), c.byte);
    }
}

// Each getter answers 0 and -1 for a key never stored; `value` starts at 7 so a getter that wrote
// nothing would show.
TEST_F(IspAdjustment, GettersAnswerTheirDefaultForKeysNeverStored)
{
    start_camera(0);
    int (*const getters[])(int, int *) = {rk_isp_get_contrast,   rk_isp_get_brightness,
                                          rk_isp_get_saturation, rk_isp_get_sharpness,
                                          rk_isp_get_hue,        rk_isp_get_hue_mode};
    for (auto getter : getters) {
        int value = 7;
        EXPECT_EQ(getter(0, &value), 0);
        EXPECT_EQ(value, -1);
    }
    // The string getter answers nullptr for an absent key without a default and the given default
    // ("auto") when one is passed; `text` starts non-null so the overwrite shows.
    const char *text = "untouched";
    EXPECT_EQ(isp_get_string(0, ISP_KEY_HDR, &text), 0);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(isp_get_string(0, "isp.%d.auto_focus:af_mode", &text, "auto"), 0);
    EXPECT_STREQ(text, "auto");
}

// Ties each colour property's setter and getter to the byte of the engine attribute it lands in,
// through a pointer to member, so one loop checks all four alike.
struct ColourProperty {
    const char *name;
    int (*set)(int, int);
    int (*get)(int, int *);
    uint8_t rk_aiq_acp_attrib_t::*byte;
};

const ColourProperty kColour[] = {
    {"contrast", rk_isp_set_contrast, rk_isp_get_contrast, &rk_aiq_acp_attrib_t::contrast},
    {"brightness", rk_isp_set_brightness, rk_isp_get_brightness, &rk_aiq_acp_attrib_t::brightness},
    {"saturation", rk_isp_set_saturation, rk_isp_get_saturation, &rk_aiq_acp_attrib_t::saturation},
    {"hue", rk_isp_set_hue, rk_isp_get_hue, &rk_aiq_acp_attrib_t::hue},
};

TEST_F(IspAdjustment, ColourSettersWriteTheScaledByteAndStoreThePercentage)
{
    start_camera(0);
    for (const ColourProperty &p : kColour) {
        SCOPED_TRACE(p.name);
        // Engine bytes go 127, 254, 1, 0 for these percentages, while the getter and the stored
        // key keep the raw value, 101 and -1 included.
        for (int percent : {50, 100, 101, -1}) {
            ASSERT_EQ(p.set(0, percent), 0);
            EXPECT_EQ(acp_of(0).*p.byte, isp_percent_to_byte(percent));
            int stored = 0;
            EXPECT_EQ(p.get(0, &stored), 0);
            EXPECT_EQ(stored, percent);
            std::string key = std::string("isp.0.adjustment:") + p.name;
            EXPECT_EQ(rk_param_get_int(key.c_str(), 0), percent);
        }
    }
}

TEST_F(IspAdjustment, ColourSettersLeaveTheOtherBytesAsTheEngineHeldThem)
{
    start_camera(0);
    // Distinct engine bytes are set first, so a setter that rewrote the other three from stored
    // percentages would be seen; saturation 80 becomes 204.
    rk_aiq_acp_attrib_t engine = acp_of(0);
    engine.brightness = 11;
    engine.contrast = 22;
    engine.saturation = 33;
    engine.hue = 44;
    ASSERT_EQ(rk_aiq_user_api2_acp_SetAttrib(rkuvc_aiq_get_ctx(0), &engine), 0);
    ASSERT_EQ(rk_isp_set_saturation(0, 80), 0);
    rk_aiq_acp_attrib_t after = acp_of(0);
    EXPECT_EQ(after.brightness, 11);
    EXPECT_EQ(after.contrast, 22);
    EXPECT_EQ(after.saturation, 204);
    EXPECT_EQ(after.hue, 44);
}

// The setter returns the engine's -1, the byte keeps 128, its value before any set, and the
// percentage is stored all the same.
TEST_F(IspAdjustment, AFailedEngineWriteIsStoredAllTheSameWithANonZeroResult)
{
    start_camera(0);
    for (const ColourProperty &p : kColour) {
        SCOPED_TRACE(p.name);
        fault_inject("rk_aiq_user_api2_acp_SetAttrib", -1);
        EXPECT_EQ(p.set(0, 30), -1);
        EXPECT_EQ(acp_of(0).*p.byte, 128);
        int stored = 0;
        p.get(0, &stored);
        EXPECT_EQ(stored, 30);
    }
    // The frame rate setter likewise returns the engine's -2 yet stores 20.
    fault_inject("rk_aiq_user_api2_ae_setExpSwAttr", -2);
    int ret = 0;
    capture_output([&] { ret = rk_isp_set_frame_rate(0, 20); }).out;
    EXPECT_EQ(ret, -2);
    EXPECT_EQ(rk_param_get_int("isp.0.adjustment:fps", -1), 20);
}

// When the engine's read fails, the setter returns that error and writes nothing back (brightness
// stays 128, fps stays 30), but the key is still stored.
TEST_F(IspAdjustment, AFailedEngineReadWritesNothingBackAndIsTheResult)
{
    start_camera(0);
    fault_inject("rk_aiq_user_api2_acp_GetAttrib", -6);
    EXPECT_EQ(rk_isp_set_brightness(0, 0), -6);
    EXPECT_EQ(acp_of(0).brightness, 128);
    EXPECT_EQ(rk_param_get_int("isp.0.adjustment:brightness", -1), 0);
    fault_inject("rk_aiq_user_api2_ae_getExpSwAttr", -7);
    int ret = 0;
    capture_output([&] { ret = rk_isp_set_frame_rate(0, 15); }).out;
    EXPECT_EQ(ret, -7);
    EXPECT_FLOAT_EQ(exp_sw_of(0).frame_rate.fps, 30.0f);
    EXPECT_EQ(rk_param_get_int("isp.0.adjustment:fps", -1), 15);
}

// Unlike the colour bytes, sharpness reaches the engine unscaled: 40 arrives as 40.
TEST_F(IspAdjustment, SharpnessGoesToTheEngineUnchanged)
{
    start_camera(0);
    unsigned level = 0;
    EXPECT_EQ(rk_isp_set_sharpness(0, 40), 0);
    ASSERT_TRUE(aiq_test_attr(rkuvc_aiq_get_ctx(0), "sharpness", &level));
    EXPECT_EQ(level, 40u);
    // The engine refuses a level above its range: stored anyway, result non-zero.
    EXPECT_NE(rk_isp_set_sharpness(0, 101), 0);
    ASSERT_TRUE(aiq_test_attr(rkuvc_aiq_get_ctx(0), "sharpness", &level));
    EXPECT_EQ(level, 40u);
    int stored = 0;
    EXPECT_EQ(rk_isp_get_sharpness(0, &stored), 0);
    EXPECT_EQ(stored, 101);
}

// Mode 1 applies the neutral byte 127 and logs hue 50 whatever is stored; any other mode applies
// the stored hue scaled (80 gives 204, 20 gives 51), or 127 and 50 when none is stored.
TEST_F(IspAdjustment, HueModeAppliesNeutralHueWhenAutomaticAndTheStoredHueWhenManual)
{
    struct Case {
        const char *why;
        int stored_hue; // -1: none stored
        int mode;
        int applied_byte;
        int logged_hue;
    };
    const Case cases[] = {
        {"automatic, no hue stored", -1, 1, 127, 50}, {"automatic, hue 80 stored", 80, 1, 127, 50},
        {"manual, hue 80 stored", 80, 0, 204, 80},    {"manual, no hue stored", -1, 0, 127, 50},
        {"any mode but 1 is manual", 20, 2, 51, 20},
    };
    start_camera(0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Clears what the previous row stored, so a row with no stored hue really has none.
        param_testing_restart();
        if (c.stored_hue != -1)
            rk_param_set_int("isp.0.adjustment:hue", c.stored_hue);
        int ret = -1;
        std::string out = capture_output([&] { ret = rk_isp_set_hue_mode(0, c.mode); }).out;
        EXPECT_EQ(ret, 0);
        EXPECT_EQ(acp_of(0).hue, c.applied_byte);
        EXPECT_TRUE(log_has(out, 'I', "hue_mode: value: " + std::to_string(c.logged_hue))) << out;
        int mode = -1;
        int hue = 0;
        EXPECT_EQ(rk_isp_get_hue_mode(0, &mode), 0);
        EXPECT_EQ(rk_isp_get_hue(0, &hue), 0);
        EXPECT_EQ(mode, c.mode);
        // Setting the mode stores no hue: the getter still answers -1 when none was stored.
        EXPECT_EQ(hue, c.stored_hue);
    }
}

// Only the frame rate part changes: fixed becomes 1 and fps 25, while mode, anti-flicker and
// manual time match their values before.
TEST_F(IspAdjustment, FrameRateFixesTheRateInTheExposureAttributeOnly)
{
    start_camera(0);
    rk_aiq_exp_sw_attr_t before = exp_sw_of(0);
    int ret = -1;
    std::string out = capture_output([&] { ret = rk_isp_set_frame_rate(0, 25); }).out;
    EXPECT_EQ(ret, 0);
    rk_aiq_exp_sw_attr_t after = exp_sw_of(0);
    EXPECT_EQ(after.frame_rate.fixed, 1);
    EXPECT_EQ(after.frame_rate.fps, 25.0f);
    EXPECT_EQ(after.op_mode, before.op_mode);
    EXPECT_EQ(after.anti_flicker.frequency, before.anti_flicker.frequency);
    EXPECT_EQ(after.linear_manual.manual_time, before.linear_manual.manual_time);
    EXPECT_TRUE(log_has(out, 'I', "start 25")) << out;
    EXPECT_TRUE(log_has(out, 'I', "end, 25")) << out;
    EXPECT_EQ(rk_param_get_int("isp.0.adjustment:fps", -1), 25);
}

// The engine refuses 0 fps and keeps 30, yet 0 is stored and the result is non-zero.
TEST_F(IspAdjustment, FrameRateTheEngineRefusesIsStoredWithANonZeroResult)
{
    start_camera(0);
    int ret = 0;
    capture_output([&] { ret = rk_isp_set_frame_rate(0, 0); }).out;
    EXPECT_NE(ret, 0);
    EXPECT_FLOAT_EQ(exp_sw_of(0).frame_rate.fps, 30.0f);
    EXPECT_EQ(rk_param_get_int("isp.0.adjustment:fps", -1), 0);
}

// Camera 3's key is separate: camera 0's contrast stays unset and answers the default -1.
TEST_F(IspAdjustment, KeysCarryTheCameraNumber)
{
    start_camera(3);
    ASSERT_EQ(rk_isp_set_contrast(3, 60), 0);
    EXPECT_EQ(rk_param_get_int("isp.3.adjustment:contrast", -1), 60);
    EXPECT_EQ(rk_param_get_int("isp.0.adjustment:contrast", -1), -1);
}

TEST(IspKey, FormatsIntoAZeroedBufferOfAtMost127Bytes)
{
    isp_key key = isp_format_key("isp.%d.adjustment:fps", 12);
    EXPECT_STREQ(key.text, "isp.12.adjustment:fps");
    // A 202-character format is cut to its first 126 characters, and byte 127 is still zero.
    std::string long_format = std::string(200, 'k') + "%d";
    isp_key cut = isp_format_key(long_format.c_str(), 1);
    EXPECT_EQ(std::string(cut.text), std::string(126, 'k'));
    EXPECT_EQ(cut.text[127], '\0');
}

} // namespace
