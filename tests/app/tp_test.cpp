// The touch reader fed with real event records through the sandbox's FIFO and polled
// through registered LVGL devices, as LVGL's input timer polls it.

#include "lvgl_harness.h"
#include "output_capture.h"
#include "touch_sandbox.h"
#include "tp.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The display size: reported points are clamped to 0..479 on x and 0..271 on y.
constexpr lv_coord_t kHor = 480;
constexpr lv_coord_t kVer = 272;

// LVGL with one kHor x kVer display and a pointer and a keypad device reading tp_read.
// Nothing here runs LVGL's timers, so the devices are polled only by the tests.
class LvglWithTouchDevices : public ::testing::Environment {
  public:
    // Runs once before all tests. It sets up one display, then a pointer and a keypad device whose
    // read callback is tp_read itself.
    void SetUp() override
    {
        lvgl_harness::start_display(kHor, kVer);
        pointer = register_device(&pointer_drv, LV_INDEV_TYPE_POINTER);
        keypad = register_device(&keypad_drv, LV_INDEV_TYPE_KEYPAD);
    }

    // Set by SetUp; poll_pointer and poll_keypad pass them on to tp_read.
    static lv_indev_t *pointer;
    static lv_indev_t *keypad;

  private:
    static lv_indev_t *register_device(lv_indev_drv_t *drv, lv_indev_type_t type)
    {
        lv_indev_drv_init(drv);
        drv->type = type;
        drv->read_cb = tp_read;
        return lv_indev_drv_register(drv);
    }

    // Static, because LVGL keeps a pointer to the driver it registers, read back below as
    // indev->driver, so each driver must outlive its device.
    static lv_indev_drv_t pointer_drv;
    static lv_indev_drv_t keypad_drv;
};

lv_indev_t *LvglWithTouchDevices::pointer;
lv_indev_t *LvglWithTouchDevices::keypad;
lv_indev_drv_t LvglWithTouchDevices::pointer_drv;
lv_indev_drv_t LvglWithTouchDevices::keypad_drv;

// gtest takes ownership of the environment and calls its SetUp before the first test; the variable
// exists only so the registration runs at start-up.
[[maybe_unused]] auto *const lvgl_env =
    ::testing::AddGlobalTestEnvironment(new LvglWithTouchDevices);

// One poll's result: the fields tp_read filled in, plus the text it printed.
struct Reading {
    lv_coord_t x;
    lv_coord_t y;
    lv_indev_state_t state;
    uint32_t key;
    std::string out; // what the poll printed on standard output
};

// Calls tp_read directly with the device's own driver and captures what it prints; data starts
// zeroed, so a field tp_read leaves alone reads 0.
Reading poll_device(lv_indev_t *indev)
{
    lv_indev_data_t data{};
    std::string out = capture_output([&] { tp_read(indev->driver, &data); }).out;
    return Reading{data.point.x, data.point.y, data.state, data.key, out};
}

Reading poll_pointer()
{
    return poll_device(LvglWithTouchDevices::pointer);
}

Reading poll_keypad()
{
    return poll_device(LvglWithTouchDevices::keypad);
}

// A sandbox whose FIFO the reader has open (unrotated unless the test says otherwise).
class TouchReader : public ::testing::Test {
  protected:
    void SetUp() override { start(0); }

    // tp_init opens the reader on the sandbox's FIFO before open_writer opens its write end; both
    // fixtures start in that order.
    void start(int rotation)
    {
        tp_init(rotation);
        sandbox_.open_writer();
    }

    // Writes the records to the FIFO, where the next poll reads them.
    void send(const std::vector<input_event> &events) { sandbox_.write_events(events); }

    TouchSandbox sandbox_;
};

void expect_point(const Reading &r, lv_coord_t x, lv_coord_t y, lv_indev_state_t state)
{
    EXPECT_EQ(r.x, x);
    EXPECT_EQ(r.y, y);
    EXPECT_EQ(r.state, state);
}

// What a pointer poll prints when it takes a BTN_TOUCH or BTN_MOUSE event, once per poll that
// takes one.
const char kButtonLines[] = "tp_read 1\ntp_read 2\n";

TEST_F(TouchReader, MultiTouchTapGivesOnePressAtTheLastPositionThenARelease)
{
    // Two reports are queued before the first poll. The press comes from BTN_TOUCH in the first,
    // but the point is the later 30,40, because the second report is read in the same poll.
    send({make_event(EV_ABS, ABS_MT_POSITION_X, 10), make_event(EV_ABS, ABS_MT_POSITION_Y, 20),
          make_event(EV_ABS, ABS_MT_TRACKING_ID, 0), make_event(EV_KEY, BTN_TOUCH, 1),
          make_event(EV_SYN, SYN_REPORT, 0), make_event(EV_ABS, ABS_MT_POSITION_X, 30),
          make_event(EV_ABS, ABS_MT_POSITION_Y, 40), make_event(EV_SYN, SYN_REPORT, 0)});
    Reading press = poll_pointer();
    expect_point(press, 30, 40, LV_INDEV_STATE_PRESSED);
    EXPECT_EQ(press.out, kButtonLines);

    send(touch_up_events());
    Reading release = poll_pointer();
    expect_point(release, 30, 40, LV_INDEV_STATE_RELEASED);
    EXPECT_EQ(release.out, kButtonLines);
}

TEST_F(TouchReader, ReportsThePressWithThePositionWhateverTheirOrderInTheQueue)
{
    // Coordinates queued after the press, within the same poll, still set the point that is
    // reported with it.
    send({make_event(EV_KEY, BTN_TOUCH, 1), make_event(EV_ABS, ABS_MT_TRACKING_ID, 0),
          make_event(EV_ABS, ABS_MT_POSITION_X, 7), make_event(EV_ABS, ABS_MT_POSITION_Y, 9)});
    expect_point(poll_pointer(), 7, 9, LV_INDEV_STATE_PRESSED);
}

TEST_F(TouchReader, PressAndReleaseInOnePollAreReportedAsAPressThenARelease)
{
    std::vector<input_event> tap = touch_down_events(50, 60);
    for (const input_event &ev : touch_up_events())
        tap.push_back(ev);
    send(tap);
    // The release stays queued. The first poll reports only the press and prints the button lines
    // once, the second takes the release, and the third finds an empty queue and prints nothing.
    Reading press = poll_pointer();
    expect_point(press, 50, 60, LV_INDEV_STATE_PRESSED);
    EXPECT_EQ(press.out, kButtonLines);
    Reading release = poll_pointer();
    expect_point(release, 50, 60, LV_INDEV_STATE_RELEASED);
    EXPECT_EQ(release.out, kButtonLines);
    Reading after = poll_pointer();
    expect_point(after, 50, 60, LV_INDEV_STATE_RELEASED);
    EXPECT_EQ(after.out, "");
}

TEST_F(TouchReader, EveryTapQueuedBetweenTwoPollsIsReportedInTurn)
{
    std::vector<input_event> taps;
    // Three complete taps, at (10,11), (20,21) and (30,31), go out in one write; each needs two
    // polls, press then release, and a seventh poll repeats the last release.
    for (int32_t x : {10, 20, 30})
        for (const std::vector<input_event> &part :
             {touch_down_events(x, x + 1), touch_up_events()})
            taps.insert(taps.end(), part.begin(), part.end());
    send(taps);
    for (int32_t x : {10, 20, 30}) {
        SCOPED_TRACE("tap at " + std::to_string(x));
        expect_point(poll_pointer(), x, x + 1, LV_INDEV_STATE_PRESSED);
        expect_point(poll_pointer(), x, x + 1, LV_INDEV_STATE_RELEASED);
    }
    expect_point(poll_pointer(), 30, 31, LV_INDEV_STATE_RELEASED);
}

TEST_F(TouchReader, ALiftAndATouchInOnePollAreReportedAsAReleaseThenAPress)
{
    send(touch_down_events(5, 5));
    // This poll takes the first press at 5,5. The lift is then reported at 5,5 before the new
    // touch at 70,80.
    poll_pointer();
    std::vector<input_event> lift_and_touch = touch_up_events();
    for (const input_event &ev : touch_down_events(70, 80))
        lift_and_touch.push_back(ev);
    send(lift_and_touch);
    expect_point(poll_pointer(), 5, 5, LV_INDEV_STATE_RELEASED);
    expect_point(poll_pointer(), 70, 80, LV_INDEV_STATE_PRESSED);
}

TEST_F(TouchReader, ASingleTouchTapInOnePollIsReportedOverTwoPolls)
{
    // Uses ABS_X and ABS_Y without multi-touch codes, tried with each button code; both button
    // events queued together still take two polls.
    for (uint16_t button : {uint16_t{BTN_TOUCH}, uint16_t{BTN_MOUSE}}) {
        SCOPED_TRACE("button " + std::to_string(button));
        send({make_event(EV_ABS, ABS_X, 15), make_event(EV_ABS, ABS_Y, 25),
              make_event(EV_KEY, button, 1), make_event(EV_KEY, button, 0)});
        expect_point(poll_pointer(), 15, 25, LV_INDEV_STATE_PRESSED);
        expect_point(poll_pointer(), 15, 25, LV_INDEV_STATE_RELEASED);
    }
}

TEST_F(TouchReader, ContactWithoutBtnTouchMovesThePointButDoesNotPress)
{
    // A tracking id of 3 is neither 0 nor -1, and no BTN_TOUCH comes, so the point moves but stays
    // released and nothing is printed.
    send({make_event(EV_ABS, ABS_MT_TRACKING_ID, 3), make_event(EV_ABS, ABS_MT_POSITION_X, 11),
          make_event(EV_ABS, ABS_MT_POSITION_Y, 12), make_event(EV_SYN, SYN_REPORT, 0)});
    Reading r = poll_pointer();
    expect_point(r, 11, 12, LV_INDEV_STATE_RELEASED);
    EXPECT_EQ(r.out, "");
}

TEST_F(TouchReader, TrackingIdAloneDecidesThePressWithoutBtnTouch)
{
    struct Case {
        int32_t tracking_id;
        lv_indev_state_t from_released;
        lv_indev_state_t from_pressed;
    };
    // Each case first forces the state released (-1) and then pressed (0). Only 0 presses and only
    // -1 releases, while ids such as 1 and -2 leave the state as it was.
    const Case cases[] = {
        {0, LV_INDEV_STATE_PRESSED, LV_INDEV_STATE_PRESSED},
        {-1, LV_INDEV_STATE_RELEASED, LV_INDEV_STATE_RELEASED},
        {1, LV_INDEV_STATE_RELEASED, LV_INDEV_STATE_PRESSED}, // a second slot: no change
        {-2, LV_INDEV_STATE_RELEASED, LV_INDEV_STATE_PRESSED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("tracking id " + std::to_string(c.tracking_id));
        send({make_event(EV_ABS, ABS_MT_TRACKING_ID, -1)});
        poll_pointer();
        send({make_event(EV_ABS, ABS_MT_TRACKING_ID, c.tracking_id)});
        EXPECT_EQ(poll_pointer().state, c.from_released);
        send({make_event(EV_ABS, ABS_MT_TRACKING_ID, 0)});
        poll_pointer();
        send({make_event(EV_ABS, ABS_MT_TRACKING_ID, c.tracking_id)});
        EXPECT_EQ(poll_pointer().state, c.from_pressed);
    }
}

TEST_F(TouchReader, BtnTouchValueTwoKeepsTheState)
{
    for (int32_t before : {0, 1}) {
        SCOPED_TRACE("BTN_TOUCH " + std::to_string(before) + " before");
        send({make_event(EV_KEY, BTN_TOUCH, before)});
        poll_pointer();
        // A value of 2 is neither a press nor a release: the state from the step before holds,
        // though the button lines are still printed.
        send({make_event(EV_KEY, BTN_TOUCH, 2)});
        Reading r = poll_pointer();
        EXPECT_EQ(r.state, before ? LV_INDEV_STATE_PRESSED : LV_INDEV_STATE_RELEASED);
        EXPECT_EQ(r.out, kButtonLines);
    }
}

TEST_F(TouchReader, BtnMouseActsLikeBtnTouch)
{
    send({make_event(EV_ABS, ABS_X, 5), make_event(EV_ABS, ABS_Y, 6),
          make_event(EV_KEY, BTN_MOUSE, 1)});
    expect_point(poll_pointer(), 5, 6, LV_INDEV_STATE_PRESSED);
    send({make_event(EV_KEY, BTN_MOUSE, 0)});
    expect_point(poll_pointer(), 5, 6, LV_INDEV_STATE_RELEASED);
}

TEST_F(TouchReader, OtherKeysOnAPointerOnlyPrintTheFirstLine)
{
    // The state is pressed from BTN_TOUCH; KEY_ENTER on the pointer adds one more "tp_read 1"
    // after the touch's two lines and changes nothing else.
    send({make_event(EV_KEY, BTN_TOUCH, 1), make_event(EV_KEY, KEY_ENTER, 0)});
    Reading r = poll_pointer();
    EXPECT_EQ(r.state, LV_INDEV_STATE_PRESSED);
    EXPECT_EQ(r.out, "tp_read 1\ntp_read 2\ntp_read 1\n");
}

TEST_F(TouchReader, EventsOfOtherTypesAndCodesChangeNothing)
{
    send(touch_down_events(20, 30));
    poll_pointer();
    // SYN, MSC, pressure, touch-major, wheel and switch events are all skipped: the point and the
    // press at 20,30 hold, and nothing is printed.
    send({make_event(EV_SYN, SYN_REPORT, 0), make_event(EV_MSC, MSC_SCAN, 0),
          make_event(EV_ABS, ABS_PRESSURE, 0), make_event(EV_ABS, ABS_MT_TOUCH_MAJOR, 0),
          make_event(EV_REL, REL_WHEEL, 5), make_event(EV_SW, 0, 1)});
    Reading r = poll_pointer();
    expect_point(r, 20, 30, LV_INDEV_STATE_PRESSED);
    EXPECT_EQ(r.out, "");
}

TEST_F(TouchReader, EmptyQueueRepeatsTheLastPointAndState)
{
    send(touch_down_events(100, 200));
    expect_point(poll_pointer(), 100, 200, LV_INDEV_STATE_PRESSED);
    for (int i = 0; i < 3; i++) {
        Reading r = poll_pointer();
        expect_point(r, 100, 200, LV_INDEV_STATE_PRESSED);
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(TouchReader, RelativeMotionAddsUpAndSaturates)
{
    send({make_event(EV_ABS, ABS_X, 100), make_event(EV_ABS, ABS_Y, 100),
          make_event(EV_REL, REL_X, 5), make_event(EV_REL, REL_X, 7),
          make_event(EV_REL, REL_Y, -30)});
    // Worked: x = 100+5+7 = 112 and y = 100-30 = 70; the point stays released because no button
    // came.
    expect_point(poll_pointer(), 112, 70, LV_INDEV_STATE_RELEASED);

    // A runaway device must not overflow the position: it stays at the far edge.
    send({make_event(EV_REL, REL_X, INT32_MAX), make_event(EV_REL, REL_X, INT32_MAX),
          make_event(EV_REL, REL_Y, INT32_MIN), make_event(EV_REL, REL_Y, INT32_MIN)});
    // Summing two INT32_MAX steps would overflow an int32, yet x ends clamped at 479; two
    // INT32_MIN steps leave y at 0.
    expect_point(poll_pointer(), kHor - 1, 0, LV_INDEV_STATE_RELEASED);
    send({make_event(EV_REL, REL_X, INT32_MIN), make_event(EV_REL, REL_X, INT32_MIN),
          make_event(EV_REL, REL_Y, INT32_MAX), make_event(EV_REL, REL_Y, INT32_MAX)});
    expect_point(poll_pointer(), 0, kVer - 1, LV_INDEV_STATE_RELEASED);
}

TEST_F(TouchReader, RecordSplitAcrossWritesIsDecodedOnlyWhenWhole)
{
    send(touch_down_events(40, 50));
    poll_pointer();
    input_event move[2] = {make_event(EV_ABS, ABS_MT_POSITION_X, 300),
                           make_event(EV_ABS, ABS_MT_POSITION_Y, 100)};
    const auto *bytes = reinterpret_cast<const unsigned char *>(move);
    // One and a half records are written. The X record is whole and decoded at once, while the Y
    // record's first half waits until the rest of its bytes arrive.
    const size_t first = sizeof(input_event) + sizeof(input_event) / 2;

    sandbox_.write_bytes(bytes, first);
    // Only x has moved to 300; y still holds 50 from the touch-down.
    expect_point(poll_pointer(), 300, 50, LV_INDEV_STATE_PRESSED);
    sandbox_.write_bytes(bytes + first, sizeof(move) - first);
    expect_point(poll_pointer(), 300, 100, LV_INDEV_STATE_PRESSED);
}

struct FitCase {
    int rotation;
    int32_t x, y;              // device position
    lv_coord_t want_x, want_y; // reported point
};

// Readable in failure messages.
[[maybe_unused]] void PrintTo(const FitCase &c, std::ostream *os)
{
    *os << "rotation " << c.rotation << ", device (" << c.x << ", " << c.y << ")";
}

class TouchReaderFit : public TouchReader, public ::testing::WithParamInterface<FitCase> {
  protected:
    // Starts the reader with the case's rotation instead of TouchReader's 0.
    void SetUp() override { start(GetParam().rotation); }
};

TEST_P(TouchReaderFit, ClampsToTheDisplayAndTurnsForTheRotation)
{
    // Worked for 90 degrees: device (10,20) becomes (20, 271-10) = (20,261). Device x is clamped
    // to 0..271 and y to 0..479 first, so (1000,1000) gives (479,0). 270 maps the same way, while
    // 180 and 45 map as unrotated.
    const FitCase &c = GetParam();
    send({make_event(EV_ABS, ABS_MT_POSITION_X, c.x), make_event(EV_ABS, ABS_MT_POSITION_Y, c.y)});
    // Unrotated points are only clamped: (480,272) gives (479,271), and INT32_MIN, INT32_MAX give
    // (0,271) without overflow.
    expect_point(poll_pointer(), c.want_x, c.want_y, LV_INDEV_STATE_RELEASED);
}

// The display is 480 x 272. A quarter-turned UI has the panel's x along the
// display's vertical: the device reports x up to 271 and y up to 479.
INSTANTIATE_TEST_SUITE_P(
    Rotations, TouchReaderFit,
    ::testing::Values(FitCase{0, 17, 23, 17, 23}, FitCase{0, -5, -1, 0, 0},
                      FitCase{0, 480, 272, 479, 271}, FitCase{0, 479, 271, 479, 271},
                      FitCase{0, 100000, -100000, 479, 0}, FitCase{0, INT32_MIN, INT32_MAX, 0, 271},
                      FitCase{90, 0, 0, 0, 271}, FitCase{90, 271, 479, 479, 0},
                      FitCase{90, 10, 20, 20, 261}, FitCase{90, 1000, 1000, 479, 0},
                      FitCase{90, -3, -3, 0, 271}, FitCase{270, 10, 20, 20, 261},
                      FitCase{180, 10, 20, 10, 20}, FitCase{180, 999, 999, 479, 271},
                      FitCase{45, 999, 5, 479, 5}));

TEST(TouchReaderWithoutDevice, ReportsTheOpenFailureAndThenEveryPollReleasedAtTheOrigin)
{
    {
        // Leave a pressed point behind from a working device first.
        TouchSandbox sandbox;
        // A working sandbox first leaves the reader pressed at 33,44; the end of the block
        // destroys that sandbox.
        tp_init(0);
        sandbox.open_writer();
        sandbox.write_events(touch_down_events(33, 44));
        expect_point(poll_pointer(), 33, 44, LV_INDEV_STATE_PRESSED);
    }
    // This sandbox has no device to open, so tp_init reports the failure on standard error. Polls
    // after it report 0,0 released, not the old press, and print nothing.
    TouchSandbox empty(false);
    EXPECT_EQ(capture_output([] { tp_init(0); }, Captured::err).err,
              "unable open evdev interface:: No such file or directory\n");
    for (int i = 0; i < 2; i++) {
        Reading r = poll_pointer();
        expect_point(r, 0, 0, LV_INDEV_STATE_RELEASED);
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(TouchReader, KeypadReportsQueuedKeysOnePerPoll)
{
    // The SYN_REPORT between the keys is skipped. Each poll takes one key and maps it to its LVGL
    // code, with value 1 as pressed and 0 as released.
    send({make_event(EV_KEY, KEY_UP, 1), make_event(EV_SYN, SYN_REPORT, 0),
          make_event(EV_KEY, KEY_LEFT, 1), make_event(EV_KEY, KEY_ENTER, 0)});
    struct Want {
        uint32_t key;
        lv_indev_state_t state;
        const char *out;
    };
    // Each keypad poll that takes a key prints "tp_read 1", then "tp_read 3", then the Linux key
    // code and the LVGL key it maps to.
    const Want wants[] = {
        {LV_KEY_UP, LV_INDEV_STATE_PRESSED, "tp_read 1\ntp_read 3\ntp_read 103, 17\n"},
        {LV_KEY_PREV, LV_INDEV_STATE_PRESSED, "tp_read 1\ntp_read 3\ntp_read 105, 11\n"},
        {LV_KEY_ENTER, LV_INDEV_STATE_RELEASED, "tp_read 1\ntp_read 3\ntp_read 28, 10\n"},
        {LV_KEY_ENTER, LV_INDEV_STATE_RELEASED, ""}, // the queue is empty: the last key again
    };
    for (const Want &w : wants) {
        SCOPED_TRACE(w.out);
        Reading r = poll_keypad();
        EXPECT_EQ(r.key, w.key);
        EXPECT_EQ(r.state, w.state);
        EXPECT_EQ(r.out, w.out);
    }
}

TEST_F(TouchReader, KeypadMapsTheNavigationKeys)
{
    struct Case {
        uint16_t linux_key;
        uint32_t lv_key;
    };
    // Left and right move through the focus group, not inside a widget.
    const Case cases[] = {{KEY_BACKSPACE, LV_KEY_BACKSPACE},
                          {KEY_ENTER, LV_KEY_ENTER},
                          {KEY_UP, LV_KEY_UP},
                          {KEY_LEFT, LV_KEY_PREV},
                          {KEY_RIGHT, LV_KEY_NEXT},
                          {KEY_DOWN, LV_KEY_DOWN},
                          {KEY_A, 0},
                          {KEY_ESC, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE("linux key " + std::to_string(c.linux_key));
        // Value 2 is sent for every key and still counts as pressed; keys outside the table, such
        // as KEY_A and KEY_ESC, map to 0.
        send({make_event(EV_KEY, c.linux_key, 2)});
        Reading r = poll_keypad();
        EXPECT_EQ(r.key, c.lv_key);
        EXPECT_EQ(r.state, LV_INDEV_STATE_PRESSED); // any non-zero value presses
        EXPECT_EQ(r.out, "tp_read 1\ntp_read 3\ntp_read " + std::to_string(c.linux_key) + ", " +
                             std::to_string(c.lv_key) + "\n");
    }
}

TEST_F(TouchReader, KeypadTakesTouchButtonsAsItsState)
{
    // The first poll takes KEY_DOWN. The second takes BTN_TOUCH, which makes the keypad's state
    // pressed while the key stays LV_KEY_DOWN, and prints the pointer's button lines.
    send({make_event(EV_KEY, KEY_DOWN, 0), make_event(EV_KEY, BTN_TOUCH, 1)});
    EXPECT_EQ(poll_keypad().key, LV_KEY_DOWN);
    Reading r = poll_keypad();
    EXPECT_EQ(r.key, LV_KEY_DOWN);
    EXPECT_EQ(r.state, LV_INDEV_STATE_PRESSED);
    EXPECT_EQ(r.out, kButtonLines);
}

} // namespace
