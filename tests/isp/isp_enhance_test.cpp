// White balance, enhancement and video-adjustment properties.

#include "isp_property_support.h"

#include <functional>
#include <vector>

namespace {

using IspEnhance = IspPropertyTest;

TEST_F(IspEnhance, DenoiseLevelsAreHeldAtFiftyByTheNoiseReductionMode)
{
    struct Case {
        const char *mode; // null: none stored
        bool spatial;
        float strength; // passed to every block of the level
        int stored;
        int debug_lines;
    };
    // Level 80 is held at 50 (strength 0.5, two debug lines) when the spatial level meets "3dnr"
    // or "close", or the temporal level meets "2dnr" or "close". Otherwise 80 passes as 0.8 with
    // one debug line, including when no mode is stored.
    const Case cases[] = {
        {"3dnr", true, 0.5f, 50, 2},  {"2dnr", true, 0.8f, 80, 1},   {"close", true, 0.5f, 50, 2},
        {"other", true, 0.8f, 80, 1}, {nullptr, true, 0.8f, 80, 1},  {"2dnr", false, 0.5f, 50, 2},
        {"3dnr", false, 0.8f, 80, 1}, {"close", false, 0.5f, 50, 2}, {nullptr, false, 0.8f, 80, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.spatial ? "spatial, " : "temporal, ") +
                     (c.mode != nullptr ? c.mode : "no mode"));
        restart();
        if (c.mode != nullptr) {
            ASSERT_EQ(rk_isp_set_noise_reduce_mode(0, c.mode), 0);
        }
        int ret = -1;
        std::string out = capture_output([&] {
                              ret = c.spatial ? rk_isp_set_spatial_denoise_level(0, 80)
                                              : rk_isp_set_temporal_denoise_level(0, 80);
                          }).out;
        EXPECT_EQ(ret, 0);
        EXPECT_EQ(log_count(out, 'D', "noise_reduce_mode is "), c.debug_lines) << out;
        EXPECT_EQ(log_count(out, 'D', ", value is 80"), 1) << out;
        // The spatial level drives aynrV3 and abayer2dnrV2, the temporal one abayertnrV2; each
        // leaves the other families without an attribute.
        const char *driven[] = {"aynrV3", "abayer2dnrV2"};
        const char *spared[] = {"abayertnrV2"};
        for (const char *family : c.spatial ? std::vector<const char *>(driven, driven + 2)
                                            : std::vector<const char *>(spared, spared + 1)) {
            rk_aiq_nr_strength_t strength = engine_attr<rk_aiq_nr_strength_t>(0, family);
            EXPECT_FLOAT_EQ(strength.percent, c.strength) << family;
            EXPECT_EQ(strength.sync.sync_mode, RK_AIQ_UAPI_MODE_SYNC) << family;
        }
        for (const char *family : c.spatial ? std::vector<const char *>(spared, spared + 1)
                                            : std::vector<const char *>(driven, driven + 2))
            EXPECT_FALSE(engine_has_attr<rk_aiq_nr_strength_t>(0, family)) << family;
        int stored = 0;
        ASSERT_EQ(c.spatial ? rk_isp_get_spatial_denoise_level(0, &stored)
                            : rk_isp_get_temporal_denoise_level(0, &stored),
                  0);
        EXPECT_EQ(stored, c.stored);
    }
}

TEST_F(IspEnhance, SpatialDenoiseMakesBothCallsAndReturnsTheSecondStatus)
{
    struct Case {
        const char *fault_op;
        int result;
    };
    // A fault in the first call still lets the second run, and the second's 0 is returned. A fault
    // in the second is returned. No pending fault proves both calls were made.
    const Case cases[] = {{"rk_aiq_user_api2_aynrV3_SetStrength", 0},
                          {"rk_aiq_user_api2_abayer2dnrV2_SetStrength", XCAM_RETURN_ERROR_FAILED}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault_op);
        restart();
        fault_inject(c.fault_op, XCAM_RETURN_ERROR_FAILED);
        EXPECT_EQ(rk_isp_set_spatial_denoise_level(0, 30), c.result);
        EXPECT_EQ(fault_pending(), 0u);
        EXPECT_EQ(stored_int("isp.0.enhancement:spatial_denoise_level"), 30);
    }
    // A level the engine refuses (above 100 percent) is stored all the same.
    EXPECT_EQ(rk_isp_set_temporal_denoise_level(0, 150), XCAM_RETURN_ERROR_PARAM);
    EXPECT_EQ(stored_int("isp.0.enhancement:temporal_denoise_level"), 150);
}

TEST_F(IspEnhance, LdchLevelIsScaledToEightBitsAndKeepsTheEnableFlag)
{
    ASSERT_EQ(rk_isp_set_distortion_correction(0, "open"), 0);
    struct Case {
        int level;
        uint8_t correct_level;
        int stored;
    };
    // Each case gives the engine level for the stored level: -5 and 0 give 2, 50 gives 128, 100
    // gives 254 and 101 gives 1. Negative levels are stored as 0, while 101 is stored as given.
    // The enable flag stays 1 throughout.
    const Case cases[] = {{-5, 2, 0}, {0, 2, 0}, {50, 128, 50}, {100, 254, 100}, {101, 1, 101}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(rk_isp_set_ldch_level(0, c.level), 0);
        rk_aiq_ldch_attrib_t attr = engine_attr<rk_aiq_ldch_attrib_t>(0, "aldch");
        EXPECT_EQ(attr.correct_level, c.correct_level);
        EXPECT_EQ(attr.en, 1);
        int stored = 0;
        ASSERT_EQ(rk_isp_get_ldch_level(0, &stored), 0);
        EXPECT_EQ(stored, c.stored);
    }
}

TEST_F(IspEnhance, DistortionCorrectionSwitchesOnlyTheEnableFlag)
{
    ASSERT_EQ(rk_isp_set_ldch_level(0, 50), 0);
    // Only exact "close" clears the flag; "Close" turns it back on. The level 128 from 50 stays
    // each time.
    for (const char *text : {"open", "close", "Close"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(rk_isp_set_distortion_correction(0, text), 0);
        rk_aiq_ldch_attrib_t attr = engine_attr<rk_aiq_ldch_attrib_t>(0, "aldch");
        EXPECT_EQ(attr.en, std::string(text) == "close" ? 0 : 1);
        EXPECT_EQ(attr.correct_level, 128);
        EXPECT_EQ(stored_text("isp.0.enhancement:distortion_correction"), text);
    }
}

TEST_F(IspEnhance, PowerLineFrequencySwitchesAntiFlickerOnAtFiftyOrSixtyHertz)
{
    struct Case {
        const char *text;
        rk_aiq_antiflicker_freq_t frequency;
    };
    // Only exact "NTSC(60HZ)" selects 60 Hz. Lower case and the empty text fall to 50 Hz, and
    // every text enables anti-flicker.
    const Case cases[] = {{"NTSC(60HZ)", RK_AIQ_ANTIFLICKER_60HZ},
                          {"PAL(50HZ)", RK_AIQ_ANTIFLICKER_50HZ},
                          {"ntsc(60hz)", RK_AIQ_ANTIFLICKER_50HZ},
                          {"", RK_AIQ_ANTIFLICKER_50HZ}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Anti-flicker off beforehand, with a frame rate that must survive.
        rk_aiq_exp_sw_attr_t attr{};
        ASSERT_EQ(rk_aiq_user_api2_ae_getExpSwAttr(rkuvc_aiq_get_ctx(0), &attr), 0);
        attr.anti_flicker.enable = 0;
        attr.anti_flicker.frequency = RK_AIQ_ANTIFLICKER_OFF;
        attr.frame_rate.fps = 25.0f;
        ASSERT_EQ(rk_aiq_user_api2_ae_setExpSwAttr(rkuvc_aiq_get_ctx(0), attr), 0);
        EXPECT_EQ(rk_isp_set_power_line_frequency_mode(0, c.text), 0);
        rk_aiq_exp_sw_attr_t after = engine_attr<rk_aiq_exp_sw_attr_t>(0, "exp_sw");
        EXPECT_EQ(after.anti_flicker.enable, 1);
        EXPECT_EQ(after.anti_flicker.frequency, c.frequency);
        EXPECT_FLOAT_EQ(after.frame_rate.fps, 25.0f);
        EXPECT_EQ(stored_text("isp.0.video_adjustment:power_line_frequency_mode"), c.text);
    }
}

TEST_F(IspEnhance, ImageFlipFollowsItsTableAndTurnsNothingForOtherTexts)
{
    struct Case {
        const char *text;
        bool mirror;
        bool flip;
    };
    // Only the exact lowercase texts set mirror or flip. "upside-down" and "Mirror" give neither.
    // "centrosymmetric" is repeated after "close" to show both are set again. Every call uses 4
    // skipped frames.
    const Case cases[] = {{"mirror", true, false},         {"flip", false, true},
                          {"centrosymmetric", true, true}, {"close", false, false},
                          {"centrosymmetric", true, true}, {"upside-down", false, false},
                          {"Mirror", false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(rk_isp_set_image_flip(0, c.text), 0);
        rk_aiq_mirror_flip_t value = engine_attr<rk_aiq_mirror_flip_t>(0, "mirror_flip");
        EXPECT_EQ(value.mirror, c.mirror);
        EXPECT_EQ(value.flip, c.flip);
        EXPECT_EQ(value.skip_frm_cnt, 4);
        const char *stored = nullptr;
        ASSERT_EQ(rk_isp_get_image_flip(0, &stored), 0);
        EXPECT_STREQ(stored, c.text);
    }
}

TEST_F(IspEnhance, WhiteBalanceStyleChoosesTheWorkingMode)
{
    for (const char *text : {"manualWhiteBalance", "autoWhiteBalance", "manualwhitebalance"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(rk_isp_set_white_blance_style(0, text), 0);
        auto attr = engine_attr<rk_aiq_wb_op_mode_attr_t>(0, "awb_mode");
        // Only exact "manualWhiteBalance" selects manual; any other text, including other case,
        // gives auto.
        EXPECT_EQ(attr.mode, std::string(text) == "manualWhiteBalance" ? RK_AIQ_WB_MODE_MANUAL
                                                                       : RK_AIQ_WB_MODE_AUTO);
        EXPECT_EQ(stored_text("isp.0.white_blance:white_blance_style"), text);
    }
}

TEST_F(IspEnhance, ColourTemperatureIsRefusedWhileWhiteBalanceIsAutomatic)
{
    ASSERT_EQ(rk_isp_set_white_blance_style(0, "manualWhiteBalance"), 0);
    ASSERT_EQ(rk_isp_set_white_blance_ct(0, 4000), 0);
    EXPECT_EQ(engine_attr<uint32_t>(0, "awb_ct"), 4000u);

    // "auto" is not exact "manualWhiteBalance", so the mode becomes automatic. The next
    // temperature is then refused with a warning and a return of 0, and neither engine nor store
    // changes from 4000.
    ASSERT_EQ(rk_isp_set_white_blance_style(0, "auto"), 0);
    int ret = -1;
    std::string out = capture_output([&] { ret = rk_isp_set_white_blance_ct(0, 6500); }).out;
    EXPECT_EQ(ret, 0);
    EXPECT_EQ(log_count(out, 'W', "white blance is auto, not support set color temperature"), 1);
    EXPECT_EQ(engine_attr<uint32_t>(0, "awb_ct"), 4000u);
    int stored = 0;
    ASSERT_EQ(rk_isp_get_white_blance_ct(0, &stored), 0);
    EXPECT_EQ(stored, 4000);
}

TEST_F(IspEnhance, ColourTemperatureFailuresAreReturnedAndStored)
{
    struct Case {
        const char *fault_op; // null: the engine refuses the value itself
        int ct;
        int result;
    };
    // Each failure is returned and the new temperature is stored, while the engine keeps 4000. 100
    // is refused by the engine itself. A failed mode read stops the setter before setting
    // anything.
    const Case cases[] = {{"rk_aiq_uapi2_setMWBCT", 5000, XCAM_RETURN_ERROR_FAILED},
                          {nullptr, 100, XCAM_RETURN_ERROR_PARAM},
                          // An unreadable mode is not taken for manual: nothing is set.
                          {"rk_aiq_user_api2_awb_GetWpModeAttrib", 5500, XCAM_RETURN_ERROR_FAILED}};
    ASSERT_EQ(rk_isp_set_white_blance_style(0, "manualWhiteBalance"), 0);
    ASSERT_EQ(rk_isp_set_white_blance_ct(0, 4000), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ct);
        if (c.fault_op != nullptr)
            fault_inject(c.fault_op, XCAM_RETURN_ERROR_FAILED);
        EXPECT_EQ(rk_isp_set_white_blance_ct(0, c.ct), c.result);
        EXPECT_EQ(engine_attr<uint32_t>(0, "awb_ct"), 4000u);
        EXPECT_EQ(stored_int("isp.0.white_blance:white_blance_ct"), c.ct);
    }
}

TEST_F(IspEnhance, GreyScaleModeSetsTheFullRangeFlagOnly)
{
    // Only exact "[16-235]" clears full range; a trailing space sets it. The coefficients and
    // offsets keep their values.
    for (const char *text : {"[16-235]", "[0-255]", "[16-235] "}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(rk_isp_set_gray_scale_mode(0, text), 0);
        auto attr = engine_attr<rk_aiq_acsm_attrib_t>(0, "acsm");
        EXPECT_EQ(attr.full_range, std::string(text) == "[16-235]" ? 0 : 1);
        EXPECT_FLOAT_EQ(attr.coeff[0], 0.299f);
        EXPECT_EQ(attr.offset[1], 128);
        EXPECT_EQ(stored_text("isp.0.enhancement:gray_scale_mode"), text);
    }
}

TEST_F(IspEnhance, StoreOnlyPropertiesLeaveTheEngineAlone)
{
    struct Case {
        const char *name;
        std::function<int()> call;
        std::function<bool()> stored;
    };
    // Each of these setters only stores its value, which its getter then returns, and none reaches
    // the engine.
    const Case cases[] = {
        {"noise_reduce_mode", [] { return rk_isp_set_noise_reduce_mode(0, "3dnr"); },
         [] {
             const char *v = nullptr;
             return rk_isp_get_noise_reduce_mode(0, &v) == 0 && v != nullptr &&
                    std::string(v) == "3dnr";
         }},
        {"dehaze", [] { return rk_isp_set_dehaze(0, "open"); },
         [] {
             const char *v = nullptr;
             return rk_isp_get_dehaze(0, &v) == 0 && v != nullptr && std::string(v) == "open";
         }},
        {"dehaze_level", [] { return rk_isp_set_dehaze_level(0, 7); },
         [] {
             int v = 0;
             return rk_isp_get_dehaze_level(0, &v) == 0 && v == 7;
         }},
        {"fec_level", [] { return rk_isp_set_fec_level(0, 9); },
         [] {
             int v = 0;
             return rk_isp_get_fec_level(0, &v) == 0 && v == 9;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int ret = -1;
        // touches_engine returns whether the wrapped call reached the engine, and ret catches the
        // setter's own status.
        EXPECT_FALSE(touches_engine([&] { ret = c.call(); }));
        EXPECT_EQ(ret, 0);
        EXPECT_TRUE(c.stored());
    }
}

} // namespace
