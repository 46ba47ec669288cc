// Focus and zoom: focus mode, zoom and focus steps against the lens's ranges,
// the 16-bit focus wrap, automatic focus mode and focus once.

#include "isp_property_support.h"

#include "aiq_af_testing.h"

#include <functional>

namespace {

// Adds helpers that read and overwrite camera 0's simulated lens state. set_zoom and set_focus
// read the whole state first and change only their three fields, so every other lens field stays
// as it was.
class IspFocus : public IspPropertyTest {
  protected:
    // This uses EXPECT rather than ASSERT because a googletest ASSERT cannot be used in a function
    // that returns a value.
    static aiq_lens_state lens()
    {
        aiq_lens_state state;
        EXPECT_TRUE(aiq_test_lens(rkuvc_aiq_get_ctx(0), &state));
        return state;
    }
    static void set_lens(const aiq_lens_state &state)
    {
        ASSERT_TRUE(aiq_test_set_lens(rkuvc_aiq_get_ctx(0), state));
    }
    static void set_zoom(int32_t min, int32_t max, int32_t pos)
    {
        aiq_lens_state state = lens();
        state.zoom_min = min;
        state.zoom_max = max;
        state.zoom_pos = pos;
        set_lens(state);
    }
    // The position is int16_t while the limits are int32_t, matching the 16-bit wrap that the
    // focus-step cases check.
    static void set_focus(int32_t min, int32_t max, int16_t pos)
    {
        aiq_lens_state state = lens();
        state.focus_min = min;
        state.focus_max = max;
        state.focus_pos = pos;
        set_lens(state);
    }
};

// Only the exact texts "manual", "semi-auto" and "auto" are accepted. A refused text returns -1,
// logs nothing and leaves the engine in the last accepted mode. The getter returns the last
// accepted text, which is "auto" before any set, and a null text is refused.
TEST_F(IspFocus, FocusModeAcceptsItsThreeTextsExactly)
{
    struct Case {
        const char *text;
        int result;
        rk_aiq_af_op_mode_t engine_mode; // after the call
    };
    const Case cases[] = {
        {"manual", 0, RK_AIQ_AF_MODE_MANUAL},
        {"semi-auto", 0, RK_AIQ_AF_MODE_SEMI_AUTO},
        {"Manual", -1, RK_AIQ_AF_MODE_SEMI_AUTO},
        {"semiauto", -1, RK_AIQ_AF_MODE_SEMI_AUTO},
        {"semi_auto", -1, RK_AIQ_AF_MODE_SEMI_AUTO},
        {"", -1, RK_AIQ_AF_MODE_SEMI_AUTO},
        {"auto", 0, RK_AIQ_AF_MODE_AUTO},
        {"AUTO", -1, RK_AIQ_AF_MODE_AUTO},
    };
    const char *last_accepted = "auto"; // the getter's default
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        int ret = 0;
        std::string out = capture_output([&] { ret = rk_isp_set_af_mode(0, c.text); }).out;
        EXPECT_EQ(ret, c.result);
        EXPECT_EQ(lens().mode, c.engine_mode);
        if (c.result == 0) {
            last_accepted = c.text;
            // Each accepted text logs exactly one info line, which carries the engine's result.
            EXPECT_EQ(log_count(out, 'I', std::string("set af mode: ") + c.text + ", ret: 0"), 1);
        } else {
            EXPECT_EQ(out, "");
        }
        const char *stored = nullptr;
        ASSERT_EQ(rk_isp_get_af_mode(0, &stored), 0);
        EXPECT_STREQ(stored, last_accepted);
    }
    EXPECT_EQ(rk_isp_set_af_mode(0, nullptr), -1);
}

// When the engine's setFocusMode fails, the setter still returns 0, logs the engine's -1 and
// stores "manual", while the engine stays in AUTO. Focus steps then follow the stored mode rather
// than the engine's mode, so focus_in moves the lens from 10 to 11.
TEST_F(IspFocus, FocusModeIsStoredWhenTheEngineFailsAndFocusStepsThenRun)
{
    set_focus(0, 100, 10);
    fault_inject("rk_aiq_uapi2_setFocusMode", XCAM_RETURN_ERROR_FAILED);
    int ret = -1;
    std::string out = capture_output([&] { ret = rk_isp_set_af_mode(0, "manual"); }).out;
    EXPECT_EQ(ret, 0);
    EXPECT_EQ(log_count(out, 'I', "set af mode: manual, ret: -1"), 1);
    EXPECT_EQ(stored_text("isp.0.auto_focus:af_mode"), "manual");
    EXPECT_EQ(lens().mode, RK_AIQ_AF_MODE_AUTO);
    EXPECT_EQ(rk_isp_af_focus_in(0), 0);
    EXPECT_EQ(lens().focus_pos, 11);
}

// With no mode stored, or with "auto", both focus steps return 0 without reaching the engine or
// logging anything, and focus_level stays at -1.
TEST_F(IspFocus, FocusStepsDoNothingInAutomaticFocusMode)
{
    // The cast gives both elements of the braced list the type const char *, because a bare
    // nullptr has its own type and the list would not deduce a single element type.
    for (const char *mode : {static_cast<const char *>(nullptr), "auto"}) {
        SCOPED_TRACE(mode != nullptr ? mode : "no mode stored");
        restart();
        if (mode != nullptr) {
            ASSERT_EQ(rk_isp_set_af_mode(0, mode), 0);
        }
        for (auto step : {rk_isp_af_focus_in, rk_isp_af_focus_out}) {
            int ret = -1;
            std::string out;
            EXPECT_FALSE(touches_engine([&] { out = capture_output([&] { ret = step(0); }).out; }));
            EXPECT_EQ(ret, 0);
            EXPECT_EQ(out, "");
        }
        EXPECT_EQ(stored_int("isp.0.auto_focus:focus_level"), -1);
    }
}

// Zoom moves in steps of 20 within [0, 1000], and both bounds are allowed. For example, 20 zoomed
// out reaches 0 and is accepted, but 990 zoomed in would reach 1010 and is refused with the
// position kept. A success stores the new position as zoom_level; a refusal leaves zoom_level at
// -1.
TEST_F(IspFocus, ZoomStepsMoveWithinTheRangeAndRefuseWholeStepsBeyondIt)
{
    struct Case {
        int32_t pos;
        bool zoom_in;
        int result;
        int32_t pos_after;
        const char *message; // logged at the given level
        char level;
    };
    const Case cases[] = {
        {500, true, 0, 520, "set zoom: 520, ret: 0", 'I'},
        {500, false, 0, 480, "set zoom: 480, ret: 0", 'I'},
        {1000, true, -1, 1000, "set zoom: 1020 over range [0, 1000]", 'E'},
        {990, true, -1, 990, "set zoom: 1010 over range [0, 1000]", 'E'},
        {20, false, 0, 0, "set zoom: 0, ret: 0", 'I'},
        {10, false, -1, 10, "set zoom: -10 over range [0, 1000]", 'E'},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.pos) + (c.zoom_in ? " in" : " out"));
        restart();
        ASSERT_EQ(rk_isp_set_af_mode(0, "manual"), 0) << "zoom ignores the focus mode";
        set_zoom(0, 1000, c.pos);
        int ret = 0;
        std::string out = capture_output([&] {
                              ret = c.zoom_in ? rk_isp_af_zoom_in(0) : rk_isp_af_zoom_out(0);
                          }).out;
        EXPECT_EQ(ret, c.result);
        EXPECT_EQ(log_count(out, c.level, c.message), 1) << out;
        EXPECT_EQ(lens().zoom_pos, c.pos_after);
        int stored = 0;
        ASSERT_EQ(rk_isp_get_zoom_level(0, &stored), 0);
        // After a refusal the stored level is -1, because restart() began the case with no level
        // stored.
        EXPECT_EQ(stored, c.result == 0 ? c.pos_after : -1);
    }
}

// Focus moves in steps of 1 on a 16-bit position, so 32767 + 1 wraps to -32768. With the range [0,
// 32767] that wrapped value is refused and named in the error. With [-32768, 32767] the wrap is
// accepted, and -32768 stepped out becomes 32767.
TEST_F(IspFocus, FocusStepsWrapAtSixteenBitsAndRespectTheRange)
{
    struct Case {
        int32_t min;
        int32_t max;
        int16_t pos;
        bool focus_in;
        int result;
        int16_t pos_after;
        const char *message;
        char level;
    };
    const Case cases[] = {
        {0, 100, 50, true, 0, 51, "set setFocusPosition: 51, ret: 0", 'I'},
        {0, 100, 50, false, 0, 49, "set setFocusPosition: 49, ret: 0", 'I'},
        {0, 100, 100, true, -1, 100, "before set getFocusPosition: 101 over range (0, 100)", 'E'},
        {0, 100, 0, false, -1, 0, "before set getFocusPosition: -1 over range (0, 100)", 'E'},
        {0, 32767, 32767, true, -1, 32767,
         "before set getFocusPosition: -32768 over range (0, 32767)", 'E'},
        {-32768, 32767, 32767, true, 0, -32768, "set setFocusPosition: -32768, ret: 0", 'I'},
        {-32768, 32767, -32768, false, 0, 32767, "set setFocusPosition: 32767, ret: 0", 'I'},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.pos) + (c.focus_in ? " in" : " out"));
        restart();
        // Semi-auto mode is set so that the steps run, because in auto mode they do nothing.
        ASSERT_EQ(rk_isp_set_af_mode(0, "semi-auto"), 0);
        set_focus(c.min, c.max, c.pos);
        int ret = 0;
        std::string out = capture_output([&] {
                              ret = c.focus_in ? rk_isp_af_focus_in(0) : rk_isp_af_focus_out(0);
                          }).out;
        EXPECT_EQ(ret, c.result);
        EXPECT_EQ(log_count(out, c.level, c.message), 1) << out;
        EXPECT_EQ(lens().focus_pos, c.pos_after);
        int stored = 0;
        ASSERT_EQ(rk_isp_get_focus_level(0, &stored), 0);
        EXPECT_EQ(stored, c.result == 0 ? c.pos_after : -1);
    }
}

// If reading a range fails, the step logs an error, returns -3 and stores nothing. If the move
// itself fails, the step logs the -3 at info level, returns -3 and still stores the target
// position: 20 for zoom and 1 for focus. In both cases the lens stays at 0.
TEST_F(IspFocus, RangeAndMoveFailuresOfTheEngine)
{
    struct Case {
        const char *name;
        const char *fault_op;
        std::function<int()> step;
        const char *key;
        const char *message;
        char level;
        int stored; // -1: nothing stored
    };
    const Case cases[] = {
        {"zoom range", "rk_aiq_uapi2_getZoomRange", [] { return rk_isp_af_zoom_in(0); },
         "isp.0.auto_focus:zoom_level", "get zoom range fail: -3", 'E', -1},
        {"zoom move", "rk_aiq_uapi2_setOpZoomPosition", [] { return rk_isp_af_zoom_in(0); },
         "isp.0.auto_focus:zoom_level", "set zoom: 20, ret: -3", 'I', 20},
        {"focus range", "rk_aiq_uapi2_getFocusRange", [] { return rk_isp_af_focus_in(0); },
         "isp.0.auto_focus:focus_level", "get focus range fail: -3", 'E', -1},
        {"focus move", "rk_aiq_uapi2_setFocusPosition", [] { return rk_isp_af_focus_in(0); },
         "isp.0.auto_focus:focus_level", "set setFocusPosition: 1, ret: -3", 'I', 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        ASSERT_EQ(rk_isp_set_af_mode(0, "manual"), 0);
        fault_inject(c.fault_op, -3);
        int ret = 0;
        std::string out = capture_output([&] { ret = c.step(); }).out;
        EXPECT_EQ(ret, -3);
        EXPECT_EQ(log_count(out, c.level, c.message), 1) << out;
        EXPECT_EQ(stored_int(c.key), c.stored);
        EXPECT_EQ(lens().zoom_pos, 0);
        EXPECT_EQ(lens().focus_pos, 0);
    }
}

// Focus once logs "af_focus_once" and ends the zoom change once, which the zoom_ends counter
// records. Refused camera numbers do not add to that count. An engine failure in endOpZoomChange
// is returned as it is.
TEST_F(IspFocus, FocusOnceEndsTheZoomChangeAndRefusesCamerasWithoutContext)
{
    std::string out = capture_output([] { EXPECT_EQ(rk_isp_af_focus_once(0), 0); }).out;
    EXPECT_EQ(log_count(out, 'I', "af_focus_once"), 1);
    EXPECT_EQ(lens().zoom_ends, 1u);
    for (int cam : {-1, 3, 8, 1000}) {
        SCOPED_TRACE(cam);
        out = capture_output([&] { EXPECT_EQ(rk_isp_af_focus_once(cam), -1); }).out;
        EXPECT_EQ(log_count(out, 'E', "camera_id is over 3 or not init"), 1);
    }
    EXPECT_EQ(lens().zoom_ends, 1u);
    fault_inject("rk_aiq_uapi2_endOpZoomChange", XCAM_RETURN_ERROR_FAILED);
    // The output is captured only to keep it out of the test log.
    capture_output([] { EXPECT_EQ(rk_isp_af_focus_once(0), XCAM_RETURN_ERROR_FAILED); }).out;
}

// Both levels read as -1 until a step has stored one.
TEST_F(IspFocus, LevelsAreUnknownBeforeAnyStep)
{
    int zoom = 0;
    int focus = 0;
    EXPECT_EQ(rk_isp_get_zoom_level(0, &zoom), 0);
    EXPECT_EQ(rk_isp_get_focus_level(0, &focus), 0);
    EXPECT_EQ(zoom, -1);
    EXPECT_EQ(focus, -1);
}

} // namespace

namespace {

using IspGroupProperties = IspTest;

// In group mode, id 2 reaches the group context and its settings are stored under "isp.2." keys.
// "centrosymmetric" sets both mirror and flip, and one zoom step moves the lens from 0 to 20.
// Camera 0 is refused with the group message, because only group 2 was started.
TEST_F(IspGroupProperties, InGroupModeTheGroupContextAndTheGroupNumberKeysAreUsed)
{
    ASSERT_EQ(start_group(2), 0);
    rk_aiq_sys_ctx_t *group = rkuvc_aiq_get_ctx(2);
    ASSERT_NE(group, nullptr);
    aiq_test_ctx info;
    ASSERT_TRUE(aiq_test_ctx_info(group, &info));
    EXPECT_TRUE(info.group);

    EXPECT_EQ(rk_isp_set_image_flip(2, "centrosymmetric"), 0);
    rk_aiq_mirror_flip_t flip{};
    ASSERT_TRUE(aiq_test_attr(group, "mirror_flip", &flip));
    EXPECT_TRUE(flip.mirror && flip.flip);
    EXPECT_EQ(stored_text("isp.2.video_adjustment:image_flip"), "centrosymmetric");

    capture_output([] { EXPECT_EQ(rk_isp_af_zoom_in(2), 0); }).out;
    aiq_lens_state lens;
    ASSERT_TRUE(aiq_test_lens(group, &lens));
    EXPECT_EQ(lens.zoom_pos, 20);
    EXPECT_EQ(stored_int("isp.2.auto_focus:zoom_level"), 20);

    std::string out = capture_output([] { EXPECT_EQ(rk_isp_set_image_flip(0, "flip"), -1); }).out;
    EXPECT_EQ(log_count(out, 'E', "camera_group_id is over 3 or not init"), 1);
}

} // namespace
