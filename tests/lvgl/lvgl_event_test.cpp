// Events as input produces them, callbacks, and deletion from inside them.
#include "lvgl_fixture.h"

#include <string>
#include <vector>

namespace {

// Input events an object received, in order.
struct EventLog {
    // Parallel vectors: entry i of codes was sent to targets[i].
    std::vector<lv_event_code_t> codes;
    std::vector<lv_obj_t *> targets;
};

bool is_input_event(lv_event_code_t c)
{
    // Relies on the enum order of lv_event_code_t: every code these tests expect from input lies
    // between PRESSED and RELEASED, so events such as DELETE, REFRESH or VALUE_CHANGED are
    // dropped.
    return c >= LV_EVENT_PRESSED && c <= LV_EVENT_RELEASED;
}

void log_input(lv_event_t *e)
{
    // The user data registered with this callback must be an EventLog.
    auto *log = static_cast<EventLog *>(lv_event_get_user_data(e));
    if (!is_input_event(lv_event_get_code(e)))
        return;
    log->codes.push_back(lv_event_get_code(e));
    log->targets.push_back(lv_event_get_target(e));
}

// Drops repeated PRESSING so sequences read like the story they tell.
std::vector<lv_event_code_t> squeezed(const std::vector<lv_event_code_t> &codes)
{
    std::vector<lv_event_code_t> out;
    for (lv_event_code_t c : codes) {
        // Keeps a PRESSING only when the previous kept code is not one; e.g. PRESSED, PRESSING,
        // PRESSING, RELEASED becomes PRESSED, PRESSING, RELEASED.
        if (!(c == LV_EVENT_PRESSING && !out.empty() && out.back() == LV_EVENT_PRESSING))
            out.push_back(c);
    }
    return out;
}

// Builds a 100x40 button at (x, y) with a centred "OK" label.
lv_obj_t *make_button(lv_obj_t *parent, lv_coord_t x, lv_coord_t y)
{
    lv_obj_t *btn = lv_btn_create(parent);
    lv_obj_set_size(btn, 100, 40);
    lv_obj_set_pos(btn, x, y);
    lv_obj_t *label = lv_label_create(btn);
    lv_label_set_text(label, "OK");
    lv_obj_center(label);
    return btn;
}

using EventTest = LvglFixture;

TEST_F(EventTest, ClickSendsPressedPressingReleasedShortClickedClicked)
{
    lv_obj_t *btn = make_button(lv_scr_act(), 20, 20);
    EventLog log;
    lv_obj_add_event_cb(btn, log_input, LV_EVENT_ALL, &log);
    touch(40, 30, true);
    EXPECT_TRUE(lv_obj_has_state(btn, LV_STATE_PRESSED));
    // The second read, with the point still pressed, produces PRESSING; the release then gives
    // RELEASED, SHORT_CLICKED and CLICKED.
    touch(41, 31, true);
    touch(41, 31, false);
    EXPECT_FALSE(lv_obj_has_state(btn, LV_STATE_PRESSED));
    std::vector<lv_event_code_t> expected = {LV_EVENT_PRESSED, LV_EVENT_PRESSING, LV_EVENT_RELEASED,
                                             LV_EVENT_SHORT_CLICKED, LV_EVENT_CLICKED};
    EXPECT_EQ(squeezed(log.codes), expected);
    for (lv_obj_t *t : log.targets)
        EXPECT_EQ(t, btn);
}

TEST_F(EventTest, LongPressSendsLongPressedAndRepeatsButNoShortClick)
{
    lv_obj_t *btn = make_button(lv_scr_act(), 20, 20);
    EventLog log;
    lv_obj_add_event_cb(btn, log_input, LV_EVENT_ALL, &log);
    // Sets the pointer directly and holds it down through run_for, long enough for the long press
    // plus about three repeat periods.
    pointer.point = {40, 30};
    pointer.state = LV_INDEV_STATE_PRESSED;
    run_for(LV_INDEV_DEF_LONG_PRESS_TIME + 3 * LV_INDEV_DEF_LONG_PRESS_REP_TIME);
    touch(40, 30, false);
    auto codes = squeezed(log.codes);
    // At least PRESSED, PRESSING, LONG_PRESSED, LONG_PRESSED_REPEAT, RELEASED and CLICKED;
    // LONG_PRESSED splits the PRESSING run, so squeezing keeps more than one PRESSING.
    ASSERT_GE(codes.size(), 6u);
    EXPECT_EQ(codes[0], LV_EVENT_PRESSED);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), LV_EVENT_LONG_PRESSED), 1);
    EXPECT_GE(std::count(codes.begin(), codes.end(), LV_EVENT_LONG_PRESSED_REPEAT), 1);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), LV_EVENT_SHORT_CLICKED), 0);
    // CLICKED still arrives after a long press; only SHORT_CLICKED is withheld.
    EXPECT_EQ(codes[codes.size() - 2], LV_EVENT_RELEASED);
    EXPECT_EQ(codes.back(), LV_EVENT_CLICKED);
}

TEST_F(EventTest, PressIsLostWhenThePointLeavesAndNothingIsClicked)
{
    lv_obj_t *btn = make_button(lv_scr_act(), 20, 20);
    lv_obj_t *other = make_button(lv_scr_act(), 200, 20);
    EventLog log;
    EventLog other_log;
    lv_obj_add_event_cb(btn, log_input, LV_EVENT_ALL, &log);
    lv_obj_add_event_cb(other, log_input, LV_EVENT_ALL, &other_log);
    touch(40, 30, true);
    touch(210, 30, true); // slid onto the other button
    EXPECT_FALSE(lv_obj_has_state(btn, LV_STATE_PRESSED));
    touch(210, 30, false);
    std::vector<lv_event_code_t> expected = {LV_EVENT_PRESSED, LV_EVENT_PRESSING,
                                             LV_EVENT_PRESS_LOST};
    EXPECT_EQ(squeezed(log.codes), expected);
    // The other button receives nothing, because the press began on the first one.
    EXPECT_TRUE(other_log.codes.empty());
    // The next touch works as usual.
    click(210, 30);
    EXPECT_EQ(other_log.codes.back(), LV_EVENT_CLICKED);
}

TEST_F(EventTest, TopMostClickableObjectUnderThePointGetsTheClick)
{
    lv_obj_t *lower = make_button(lv_scr_act(), 20, 20);
    // Covers x 60 to 159, so it overlaps the lower button at x 60 to 119.
    lv_obj_t *upper = make_button(lv_scr_act(), 60, 20); // overlaps, created later
    EventLog lower_log;
    EventLog upper_log;
    lv_obj_add_event_cb(lower, log_input, LV_EVENT_CLICKED, &lower_log);
    lv_obj_add_event_cb(upper, log_input, LV_EVENT_CLICKED, &upper_log);
    click(90, 40); // on both, and on the upper one's label, which is not clickable
    EXPECT_TRUE(lower_log.codes.empty());
    EXPECT_EQ(upper_log.codes.size(), 1u);
    click(30, 40); // only on the lower one
    // At x 30 only the lower button is hit, so it gets exactly one click.
    EXPECT_EQ(lower_log.codes.size(), 1u);
}

struct FilterCase {
    lv_event_code_t filter;
    std::vector<lv_event_code_t> received;
};

class FilterTest : public LvglFixture, public ::testing::WithParamInterface<FilterCase> {};

INSTANTIATE_TEST_SUITE_P(Filters, FilterTest,
                         ::testing::Values(FilterCase{LV_EVENT_CLICKED, {LV_EVENT_CLICKED}},
                                           FilterCase{LV_EVENT_PRESSED, {LV_EVENT_PRESSED}},
                                           FilterCase{LV_EVENT_RELEASED, {LV_EVENT_RELEASED}},
                                           FilterCase{LV_EVENT_ALL,
                                                      {LV_EVENT_PRESSED, LV_EVENT_PRESSING,
                                                       LV_EVENT_RELEASED, LV_EVENT_SHORT_CLICKED,
                                                       LV_EVENT_CLICKED}}));

// log_input still drops non-input codes, so the ALL case lists only the input sequence of a click.
TEST_P(FilterTest, CallbackGetsOnlyTheEventsItsFilterNames)
{
    lv_obj_t *btn = make_button(lv_scr_act(), 20, 20);
    EventLog log;
    lv_obj_add_event_cb(btn, log_input, GetParam().filter, &log);
    click(40, 30);
    EXPECT_EQ(squeezed(log.codes), GetParam().received);
}

void count_all(lv_event_t *e)
{
    // The user data must point to an int counter.
    ++*static_cast<int *>(lv_event_get_user_data(e));
}

TEST_F(EventTest, AllFilterAlsoReceivesNonInputEvents)
{
    lv_obj_t *sw = lv_switch_create(lv_scr_act());
    int all = 0;
    int changed = 0;
    lv_obj_add_event_cb(sw, count_all, LV_EVENT_ALL, &all);
    lv_obj_add_event_cb(sw, count_all, LV_EVENT_VALUE_CHANGED, &changed);
    // A REFRESH event reaches the ALL callback but not the VALUE_CHANGED one.
    lv_event_send(sw, LV_EVENT_REFRESH, nullptr);
    EXPECT_EQ(all, 1);
    EXPECT_EQ(changed, 0);
    // Deleting the switch sends DELETE, which only the ALL callback counts.
    lv_obj_del(sw);
    EXPECT_EQ(all, 2); // LV_EVENT_DELETE
}

TEST_F(EventTest, SwitchTogglesCheckedOnEveryClick)
{
    lv_obj_t *sw = lv_switch_create(lv_scr_act());
    lv_obj_set_pos(sw, 10, 10);
    int changed = 0;
    lv_obj_add_event_cb(sw, count_all, LV_EVENT_VALUE_CHANGED, &changed);
    click(20, 20);
    EXPECT_TRUE(lv_obj_has_state(sw, LV_STATE_CHECKED));
    click(20, 20);
    EXPECT_FALSE(lv_obj_has_state(sw, LV_STATE_CHECKED));
    // One VALUE_CHANGED per toggle.
    EXPECT_EQ(changed, 2);
}

// --- deletion from inside callbacks -----------------------------------------

struct Screen {
    // The screen-like object the replace callback deletes and rebuilds.
    lv_obj_t *root = nullptr;
    int built = 0;
    std::vector<lv_event_code_t> later; // what a callback added after the deleting one saw
    int clicks_on_new = 0;
};

// Callbacks reach the current Screen through this pointer; each test sets it first and resets it
// to nullptr at the end.
Screen *screen_state = nullptr;

void later_cb(lv_event_t *e)
{
    screen_state->later.push_back(lv_event_get_code(e));
}

bool saw(const std::vector<lv_event_code_t> &codes, lv_event_code_t code)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

void new_button_cb(lv_event_t *e)
{
    if (lv_event_get_code(e) == LV_EVENT_CLICKED)
        screen_state->clicks_on_new++;
}

// Like the screens' "exit": deletes the whole screen its button is on, then
// builds the next one inside the same click.
void replace_screen_cb(lv_event_t *e)
{
    if (lv_event_get_code(e) != LV_EVENT_CLICKED)
        return;
    // Deletes the root, which contains the button whose event is being dispatched right now.
    lv_obj_del(screen_state->root);
    screen_state->root = lv_obj_create(lv_scr_act());
    lv_obj_set_size(screen_state->root, lv_disp_get_hor_res(nullptr), lv_disp_get_ver_res(nullptr));
    lv_obj_t *btn = make_button(screen_state->root, 0, 0);
    lv_obj_add_event_cb(btn, new_button_cb, LV_EVENT_ALL, nullptr);
    screen_state->built++;
}

TEST_F(EventTest, CallbackDeletingItsScreenAndBuildingAnotherStopsTheEvent)
{
    Screen s;
    screen_state = &s;
    s.root = lv_obj_create(lv_scr_act());
    lv_obj_set_size(s.root, hor, ver);
    lv_obj_t *exit_btn = make_button(s.root, 0, 0);
    // Registration order matters: replace_screen_cb runs first, so later_cb shows what the event
    // dispatch does after the target has been deleted.
    lv_obj_add_event_cb(exit_btn, replace_screen_cb, LV_EVENT_ALL, nullptr);
    lv_obj_add_event_cb(exit_btn, later_cb, LV_EVENT_ALL, nullptr);
    click(20, 20);
    EXPECT_EQ(s.built, 1);
    // It saw the press and release, then its object went (LV_EVENT_DELETE);
    // the click that deleted it never reached it.
    EXPECT_TRUE(saw(s.later, LV_EVENT_SHORT_CLICKED));
    EXPECT_FALSE(saw(s.later, LV_EVENT_CLICKED));
    ASSERT_FALSE(s.later.empty());
    EXPECT_EQ(s.later.back(), LV_EVENT_DELETE);
    // Refreshes so the new screen is laid out before the second click.
    refresh();
    click(20, 20);
    EXPECT_EQ(s.clicks_on_new, 1);
    // The click lands on the new button, and the old exit button is gone, so no second screen is
    // built.
    EXPECT_EQ(s.built, 1);
    screen_state = nullptr;
}

void delete_self_cb(lv_event_t *e)
{
    if (lv_event_get_code(e) == LV_EVENT_PRESSED)
        lv_obj_del(lv_event_get_target(e));
}

TEST_F(EventTest, ObjectDeletedOnPressGetsNothingMore)
{
    Screen s;
    screen_state = &s;
    lv_obj_t *btn = make_button(lv_scr_act(), 20, 20);
    // Registered before later_cb, so the deletion happens while PRESSED is still being dispatched.
    lv_obj_add_event_cb(btn, delete_self_cb, LV_EVENT_ALL, nullptr);
    lv_obj_add_event_cb(btn, later_cb, LV_EVENT_ALL, nullptr);
    touch(40, 30, true);
    touch(40, 30, true);
    touch(40, 30, false);
    // later_cb never sees PRESSED, and no later touch reaches the deleted object; only its DELETE
    // arrives.
    std::vector<lv_event_code_t> expected = {LV_EVENT_DELETE};
    EXPECT_EQ(s.later, expected);
    // The label was deleted together with its button, leaving the screen empty.
    EXPECT_EQ(lv_obj_get_child_cnt(lv_scr_act()), 0u);
    screen_state = nullptr;
}

struct DeleteLog {
    std::vector<std::string> names;
};

void log_delete(lv_event_t *e)
{
    if (lv_event_get_code(e) != LV_EVENT_DELETE)
        return;
    auto *log = static_cast<DeleteLog *>(lv_event_get_user_data(e));
    // DELETE is sent while the object is still valid, so a label's text can still be read here.
    log->names.push_back(lv_obj_check_type(lv_event_get_target(e), &lv_label_class)
                             ? lv_label_get_text(lv_event_get_target(e))
                             : "obj");
}

TEST_F(EventTest, DeletingAParentSendsDeleteToEveryDescendant)
{
    DeleteLog log;
    lv_obj_t *parent = lv_obj_create(lv_scr_act());
    // The parent listens only for DELETE; the button and labels listen for everything, but
    // log_delete ignores other codes.
    lv_obj_add_event_cb(parent, log_delete, LV_EVENT_DELETE, &log);
    lv_obj_t *btn = lv_btn_create(parent);
    lv_obj_add_event_cb(btn, log_delete, LV_EVENT_ALL, &log);
    for (const char *name : {"a", "b"}) {
        lv_obj_t *label = lv_label_create(btn);
        lv_label_set_text(label, name);
        lv_obj_add_event_cb(label, log_delete, LV_EVENT_ALL, &log);
    }
    lv_obj_del(parent);
    std::vector<std::string> expected = {"obj", "obj", "a", "b"}; // each before its children
    EXPECT_EQ(log.names, expected);
    // The button no longer counts as a valid object after its parent is deleted.
    EXPECT_FALSE(lv_obj_is_valid(btn));
    EXPECT_EQ(lv_obj_get_child_cnt(lv_scr_act()), 0u);
}

void delete_parent_on_delete(lv_event_t *e)
{
    // The user data is the object to delete when this one is deleted.
    if (lv_event_get_code(e) == LV_EVENT_DELETE)
        lv_obj_del(static_cast<lv_obj_t *>(lv_event_get_user_data(e)));
}

TEST_F(EventTest, DeleteCallbackThatDeletesTheParentTooLeavesNothingBehind)
{
    lv_obj_t *parent = lv_obj_create(lv_scr_act());
    lv_obj_t *child = lv_btn_create(parent);
    lv_label_create(child);
    lv_obj_create(parent);
    lv_obj_add_event_cb(child, delete_parent_on_delete, LV_EVENT_DELETE, parent);
    // Deleting the child triggers deletion of its own parent while the child's deletion is still
    // running.
    lv_obj_del(child);
    EXPECT_EQ(lv_obj_get_child_cnt(lv_scr_act()), 0u);
    // Runs a redraw after the nested deletion, with no objects left on the screen.
    refresh();
}

TEST_F(EventTest, GetChildCountsNegativeIndexesFromTheEnd)
{
    lv_obj_t *parent = lv_obj_create(lv_scr_act());
    lv_obj_t *kids[3];
    for (auto &k : kids)
        k = lv_obj_create(parent);
    const struct {
        int32_t id;
        lv_obj_t *expected;
    } cases[] = {{0, kids[0]},  {2, kids[2]},  {3, nullptr},
                 {-1, kids[2]}, {-3, kids[0]}, {-4, nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        // Negative indexes count from the end: -1 is the last child; beyond either end gives
        // nullptr.
        EXPECT_EQ(lv_obj_get_child(parent, c.id), c.expected);
    }
}

void count_reads(lv_indev_drv_t *drv, lv_indev_data_t *data)
{
    // The driver's user data must point to an int; each read is counted and always reports
    // released.
    ++*static_cast<int *>(drv->user_data);
    data->state = LV_INDEV_STATE_RELEASED;
}

TEST_F(EventTest, PointerIsReadEveryThirtyMillisecondsOfLvglTime)
{
    int reads = 0;
    lv_indev_drv_t drv;
    lv_indev_drv_init(&drv);
    drv.type = LV_INDEV_TYPE_POINTER;
    drv.read_cb = count_reads;
    drv.user_data = &reads;
    lv_indev_t *counted = lv_indev_drv_register(&drv);
    ASSERT_NE(counted, nullptr);
    EXPECT_EQ(drv.disp, disp); // attached to the default display
    run_for(300);
    // 300 ms of LVGL time at one read per 30 ms gives 300 / 30 = 10 reads.
    EXPECT_EQ(reads, 10);
    lv_timer_handler(); // no time passed: nothing is read
    EXPECT_EQ(reads, 10);
    // Removes the extra input device before the local drv it was registered with goes out of
    // scope.
    lv_indev_delete(counted); // its driver record ends with this test
}

} // namespace
