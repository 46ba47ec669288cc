// Every property of the image-property family, one row each: the getter's
// default, the setter (or the step that writes a getter-only level), the key in
// the store, the getter after the set, and the same value after the store is
// reloaded from its file as a new process would.

#include "isp_property_support.h"

#include "param_testing.h"

#include <functional>

namespace {

// One row of the table, and the test name it runs under. `key` names camera 0, and the refusal
// test rewrites its ".0." to ".1.". `value` is compared both with the store's text and with the
// getter's output. `prepare` runs before `set`. An empty `get` makes the test check only the
// store.
struct Property {
    const char *name;
    const char *key;      // camera 0's key
    std::string value;    // as text; an int property's value in decimal
    std::string fallback; // what the getter answers before any set
    // A step that must succeed before `set`, such as switching on the region or mode that a level
    // belongs to; most rows leave it empty.
    std::function<void()> prepare;
    // Takes the camera id and returns the module's status: 0 is expected for camera 0 and -1 for
    // the camera that was never started.
    std::function<int(int cam)> set;
    std::function<int(int cam, std::string *)> get; // empty: no getter
};

std::string text_or_none(const char *text)
{
    return text != nullptr ? text : "<none>";
}

using TextSetter = int (*)(int, const char *);
using TextGetter = int (*)(int, const char **);
using IntSetter = int (*)(int, int);
using IntGetter = int (*)(int, int *);

std::function<int(int, std::string *)> text_getter(TextGetter getter)
{
    return [getter](int cam, std::string *out) {
        const char *text = nullptr;
        int ret = getter(cam, &text);
        *out = text_or_none(text);
        return ret;
    };
}

// Wraps a C int getter. `value` starts at 0, so a getter that leaves it untouched reads as "0",
// which differs from every int row's fallback of "-1".
std::function<int(int, std::string *)> int_getter(IntGetter getter)
{
    return [getter](int cam, std::string *out) {
        int value = 0;
        int ret = getter(cam, &value);
        *out = std::to_string(value);
        return ret;
    };
}

Property text_property(const char *name, const char *key, const char *value, TextSetter setter,
                       TextGetter getter, std::function<void()> prepare = {})
{
    return {name,
            key,
            value,
            "<none>",
            std::move(prepare),
            [setter, value](int cam) { return setter(cam, value); },
            text_getter(getter)};
}

// Builds an int row. The value is compared as decimal text, for example 25 becomes "25". Before
// any set, the getter is expected to answer -1.
Property int_property(const char *name, const char *key, int value, IntSetter setter,
                      IntGetter getter, std::function<void()> prepare = {})
{
    return {name,
            key,
            std::to_string(value),
            "-1",
            std::move(prepare),
            [setter, value](int cam) { return setter(cam, value); },
            int_getter(getter)};
}

// Writes "open" for camera 0 through a text setter. ASSERT_EQ inside a void helper ends only this
// helper, and gtest still records the failure for the test.
void switch_on(TextSetter setter)
{
    ASSERT_EQ(setter(0, "open"), 0);
}

// Most rows are built inline. Four rows are adjusted after construction because they lack a
// getter, lack a setter, or answer something other than the usual fallback before any set.
std::vector<Property> all_properties()
{
    // Frame rate has no getter. int_property would wrap the null pointer in a non-empty function,
    // so the next line empties `get` and the test reads the store instead.
    Property frame_rate =
        int_property("frame_rate", "isp.0.adjustment:fps", 25, rk_isp_set_frame_rate, nullptr);
    frame_rate.get = nullptr;
    frame_rate.fallback = "30"; // the start-up stores the frame rate it applies
    Property af_mode = text_property("af_mode", "isp.0.auto_focus:af_mode", "semi-auto",
                                     rk_isp_set_af_mode, rk_isp_get_af_mode);
    af_mode.fallback = "auto";
    // Zoom has no setter. One zoom-in from a fresh camera is the step that writes the level, and
    // the row expects "20" to be stored after it.
    Property zoom_level = int_property("zoom_level", "isp.0.auto_focus:zoom_level", 20, nullptr,
                                       rk_isp_get_zoom_level);
    // Replaces the setter lambda, which would call the null setter, with a single zoom-in step.
    zoom_level.set = [](int cam) { return rk_isp_af_zoom_in(cam); };
    // Focus steps need manual focus mode, so `prepare` selects "manual" first. After one focus-in,
    // the level expected is 1.
    Property focus_level =
        int_property("focus_level", "isp.0.auto_focus:focus_level", 1, nullptr,
                     rk_isp_get_focus_level, [] { ASSERT_EQ(rk_isp_set_af_mode(0, "manual"), 0); });
    focus_level.set = [](int cam) { return rk_isp_af_focus_in(cam); };
    // ValuesIn runs the rows in this order. Each `name` becomes a test name, so names must be
    // unique and valid gtest identifiers.
    return {
        frame_rate,
        int_property("contrast", "isp.0.adjustment:contrast", 60, rk_isp_set_contrast,
                     rk_isp_get_contrast),
        int_property("brightness", "isp.0.adjustment:brightness", 40, rk_isp_set_brightness,
                     rk_isp_get_brightness),
        int_property("saturation", "isp.0.adjustment:saturation", 70, rk_isp_set_saturation,
                     rk_isp_get_saturation),
        int_property("sharpness", "isp.0.adjustment:sharpness", 30, rk_isp_set_sharpness,
                     rk_isp_get_sharpness),
        int_property("hue", "isp.0.adjustment:hue", 20, rk_isp_set_hue, rk_isp_get_hue),
        int_property("hue_mode", "isp.0.adjustment:hueauto", 1, rk_isp_set_hue_mode,
                     rk_isp_get_hue_mode),
        text_property("exposure_mode", "isp.0.exposure:exposure_mode", "manual",
                      rk_isp_set_exposure_mode, rk_isp_get_exposure_mode),
        text_property("gain_mode", "isp.0.exposure:gain_mode", "manual", rk_isp_set_gain_mode,
                      rk_isp_get_gain_mode),
        text_property("exposure_time", "isp.0.exposure:exposure_time", "1/60",
                      rk_isp_set_exposure_time, rk_isp_get_exposure_time),
        int_property("exposure_gain", "isp.0.exposure:exposure_gain", 4, rk_isp_set_exposure_gain,
                     rk_isp_get_exposure_gain),
        text_property("hdr", "isp.0.blc:hdr", "HDR2", rk_isp_set_hdr, rk_isp_get_hdr),
        text_property("blc_region", "isp.0.blc:blc_region", "open", rk_isp_set_blc_region,
                      rk_isp_get_blc_region),
        text_property("hlc", "isp.0.blc:hlc", "open", rk_isp_set_hlc, rk_isp_get_hlc),
        int_property("hdr_level", "isp.0.blc:hdr_level", 4, rk_isp_set_hdr_level,
                     rk_isp_get_hdr_level),
        int_property("blc_strength", "isp.0.blc:blc_strength", 30, rk_isp_set_blc_strength,
                     rk_isp_get_blc_strength, [] { switch_on(rk_isp_set_blc_region); }),
        int_property("hlc_level", "isp.0.blc:hlc_level", 30, rk_isp_set_hlc_level,
                     rk_isp_get_hlc_level, [] { switch_on(rk_isp_set_hlc); }),
        int_property("dark_boost_level", "isp.0.blc:dark_boost_level", 2,
                     rk_isp_set_dark_boost_level, rk_isp_get_dark_boost_level),
        text_property("white_blance_style", "isp.0.white_blance:white_blance_style",
                      "manualWhiteBalance", rk_isp_set_white_blance_style,
                      rk_isp_get_white_blance_style),
        int_property("white_blance_ct", "isp.0.white_blance:white_blance_ct", 5000,
                     rk_isp_set_white_blance_ct, rk_isp_get_white_blance_ct,
                     [] { ASSERT_EQ(rk_isp_set_white_blance_style(0, "manualWhiteBalance"), 0); }),
        text_property("noise_reduce_mode", "isp.0.enhancement:noise_reduce_mode", "2dnr",
                      rk_isp_set_noise_reduce_mode, rk_isp_get_noise_reduce_mode),
        text_property("dehaze", "isp.0.enhancement:dehaze", "open", rk_isp_set_dehaze,
                      rk_isp_get_dehaze),
        text_property("gray_scale_mode", "isp.0.enhancement:gray_scale_mode", "[16-235]",
                      rk_isp_set_gray_scale_mode, rk_isp_get_gray_scale_mode),
        text_property("distortion_correction", "isp.0.enhancement:distortion_correction", "open",
                      rk_isp_set_distortion_correction, rk_isp_get_distortion_correction),
        int_property("spatial_denoise_level", "isp.0.enhancement:spatial_denoise_level", 30,
                     rk_isp_set_spatial_denoise_level, rk_isp_get_spatial_denoise_level),
        int_property("temporal_denoise_level", "isp.0.enhancement:temporal_denoise_level", 40,
                     rk_isp_set_temporal_denoise_level, rk_isp_get_temporal_denoise_level),
        int_property("dehaze_level", "isp.0.enhancement:dehaze_level", 5, rk_isp_set_dehaze_level,
                     rk_isp_get_dehaze_level),
        int_property("fec_level", "isp.0.enhancement:fec_level", 6, rk_isp_set_fec_level,
                     rk_isp_get_fec_level),
        int_property("ldch_level", "isp.0.enhancement:ldch_level", 50, rk_isp_set_ldch_level,
                     rk_isp_get_ldch_level),
        text_property("power_line_frequency_mode",
                      "isp.0.video_adjustment:power_line_frequency_mode", "NTSC(60HZ)",
                      rk_isp_set_power_line_frequency_mode, rk_isp_get_power_line_frequency_mode),
        text_property("image_flip", "isp.0.video_adjustment:image_flip", "mirror",
                      rk_isp_set_image_flip, rk_isp_get_image_flip),
        af_mode,
        zoom_level,
        focus_level,
    };
}

// Camera 0 started, with the store kept in a file of the test's own directory.
class IspPropertyRoundTrip : public IspTest, public ::testing::WithParamInterface<Property> {
  protected:
    // The store file must be named before `param_testing_restart`, so that the restart loads from
    // it. The camera starts afterwards so that whatever the start-up stores, such as the frame
    // rate, lands in that file.
    void SetUp() override
    {
        IspTest::SetUp();
        setenv("PANEL_PARAM_FILE", root_.path("/store.ini").c_str(), 1);
        param_testing_restart();
        start_camera(0);
    }
    // Drops the file and reloads before the base teardown, so the next test's store starts in
    // memory rather than from this file.
    void TearDown() override
    {
        unsetenv("PANEL_PARAM_FILE");
        param_testing_restart();
        IspTest::TearDown();
    }
    // Uses EXPECT_EQ because ASSERT cannot be used in a function that returns a value. The
    // getter's text is returned even when its status is wrong, so both failures show.
    static std::string got(const Property &property, int cam = 0)
    {
        std::string value = "<unset>";
        EXPECT_EQ(property.get(cam, &value), 0);
        return value;
    }
};

// Checks in three stages: the untouched default, the value right after the set, and the value
// after the store is reloaded from its file.
TEST_P(IspPropertyRoundTrip, SetValueComesBackThroughTheStoreAndAfterARestart)
{
    const Property &property = GetParam();
    // A row without a getter compares the store's text instead. For frame_rate this is "30", which
    // the start-up wrote.
    if (property.get) {
        EXPECT_EQ(got(property), property.fallback);
    } else {
        EXPECT_EQ(stored_text(property.key), property.fallback);
    }

    if (property.prepare)
        property.prepare();
    // `ret` starts at -1, so a lambda that never ran the set cannot pass.
    int ret = -1;
    // The set's log lines are captured only to keep them off the test output; the text is
    // discarded.
    capture_output([&] { ret = property.set(0); }).out;
    EXPECT_EQ(ret, 0);
    EXPECT_EQ(stored_text(property.key), property.value);
    if (property.get) {
        EXPECT_EQ(got(property), property.value);
    }

    param_testing_restart(); // the file is read again, as by a new process
    EXPECT_EQ(stored_text(property.key), property.value);
    if (property.get) {
        EXPECT_EQ(got(property), property.value);
    }
}

// Camera 1 was never started. The set, and the getter when there is one, must return -1 and log an
// E line, and camera 1's key must stay absent from the store.
TEST_P(IspPropertyRoundTrip, CameraWithoutContextIsRefusedAndNothingIsStored)
{
    const Property &property = GetParam();
    std::string out = capture_output([&] {
                          EXPECT_EQ(property.set(1), -1);
                          std::string value;
                          if (property.get) {
                              EXPECT_EQ(property.get(1, &value), -1);
                          }
                      }).out;
    // At least one error line is required, not exactly one, because both the set and the get may
    // log.
    EXPECT_GE(log_count(out, 'E', "camera_id is over 3 or not init"), 1);
    std::string key = property.key;
    // Every key in the table begins "isp.0.", so `find` always succeeds here; for example
    // "isp.0.blc:hdr" becomes "isp.1.blc:hdr".
    key.replace(key.find(".0."), 3, ".1.");
    EXPECT_EQ(stored_text(key), "<none>");
}

// Names each instance after its row, for example ".../contrast", so a failure points straight to
// the property.
INSTANTIATE_TEST_SUITE_P(EveryProperty, IspPropertyRoundTrip, ::testing::ValuesIn(all_properties()),
                         [](const ::testing::TestParamInfo<Property> &row) {
                             return std::string(row.param.name);
                         });

} // namespace
