// The input port: the touch FIFO through tp_read and LVGL's input processing up to a
// clicked button, and the focus-group stack.

#include "fingerlink.h"
#include "lvgl_harness.h"
#include "output_capture.h"
#include "touch_sandbox.h"
#include "tp.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr lv_coord_t kHor = 320;
constexpr lv_coord_t kVer = 240;

void no_keys(lv_indev_drv_t *, lv_indev_data_t *data)
{
    data->state = LV_INDEV_STATE_RELEASED;
}

// LVGL with one display, the input port on a sandbox FIFO, and a keypad device that
// the group tests bind or leave unbound.
class LvglWithInputPort : public ::testing::Environment {
  public:
    void SetUp() override
    {
        lvgl_harness::start_display(kHor, kVer);

        sandbox = std::make_unique<TouchSandbox>();
        fingerlink_init(0);
        sandbox->open_writer();

        static lv_indev_drv_t key_drv;
        lv_indev_drv_init(&key_drv);
        key_drv.type = LV_INDEV_TYPE_KEYPAD;
        key_drv.read_cb = no_keys;
        keypad = lv_indev_drv_register(&key_drv);
    }
    void TearDown() override { sandbox.reset(); }

    static std::unique_ptr<TouchSandbox> sandbox;
    static lv_indev_t *keypad;
};

std::unique_ptr<TouchSandbox> LvglWithInputPort::sandbox;
lv_indev_t *LvglWithInputPort::keypad;

[[maybe_unused]] auto *const lvgl_env = ::testing::AddGlobalTestEnvironment(new LvglWithInputPort);

// Advances LVGL's clock as the UI loop does, past several input-read periods.
void run_ui_for(uint32_t ms)
{
    for (uint32_t t = 0; t < ms; t += 5) {
        lv_tick_inc(5);
        lv_timer_handler();
    }
}

TEST(InputPort, RegistersAPointerDeviceReadByTheTouchReaderOnTheDefaultDisplay)
{
    ASSERT_NE(indev_touchpad, nullptr);
    EXPECT_EQ(indev_touchpad->driver->type, LV_INDEV_TYPE_POINTER);
    EXPECT_EQ(indev_touchpad->driver->read_cb, tp_read);
    EXPECT_EQ(indev_touchpad->driver->disp, lv_disp_get_default());
}

void count_click(lv_event_t *e)
{
    if (lv_event_get_code(e) == LV_EVENT_CLICKED)
        ++*static_cast<int *>(lv_event_get_user_data(e));
}

// Taps the panel through the FIFO, holding the finger down for a few input reads.
void tap(lv_coord_t x, lv_coord_t y)
{
    OutputCapture capture;
    LvglWithInputPort::sandbox->write_events(touch_down_events(x, y));
    run_ui_for(100);
    LvglWithInputPort::sandbox->write_events(touch_up_events());
    run_ui_for(100);
    // The reader's key lines, once for the press and once for the release.
    EXPECT_EQ(capture.end().out, "tp_read 1\ntp_read 2\ntp_read 1\ntp_read 2\n");
}

TEST(InputPort, TapThroughTheTouchDeviceClicksTheButtonUnderIt)
{
    lv_obj_t *btn = lv_btn_create(lv_scr_act());
    lv_obj_set_size(btn, 100, 50);
    lv_obj_align(btn, LV_ALIGN_TOP_LEFT, 40, 60); // covers (40..139, 60..109)
    int clicks = 0;
    lv_obj_add_event_cb(btn, count_click, LV_EVENT_ALL, &clicks);
    run_ui_for(50);

    tap(200, 200); // beside the button
    EXPECT_EQ(clicks, 0);
    tap(90, 85);
    EXPECT_EQ(clicks, 1);
    tap(139, 109); // its last pixel
    EXPECT_EQ(clicks, 2);
    lv_obj_del(btn);
}

// --- the group stack ---------------------------------------------------------------

// One step of a scenario: 'c' creates group `name` through the port, 'f' creates it
// directly with LVGL (a group the stack never holds), 'd' destroys it through the port.
struct Step {
    char op;
    char name;
};

struct StackCase {
    const char *title;
    std::vector<Step> steps;
    std::string stack;   // names on the stack afterwards, newest first
    char active;         // default (and keypad) group afterwards; '-' for none
    std::string deleted; // groups that are gone afterwards
};

// Readable in failure messages.
[[maybe_unused]] void PrintTo(const StackCase &c, std::ostream *os)
{
    *os << c.title;
}

class GroupStack : public ::testing::TestWithParam<std::tuple<StackCase, bool>> {
  protected:
    void SetUp() override
    {
        indev_key = std::get<1>(GetParam()) ? LvglWithInputPort::keypad : nullptr;
    }

    void TearDown() override
    {
        while (group_list != nullptr)
            fingerlink_group_destroy(group_list->group);
        for (auto &entry : members_)
            lv_obj_del(entry.second);
        indev_key = nullptr;
    }

    // Each group gets a member object: LVGL drops an object's group link when its
    // group is deleted, which tells a deleted group from a live one.
    void run(const Step &step)
    {
        if (step.op == 'd') {
            fingerlink_group_destroy(groups_.at(step.name));
            return;
        }
        lv_group_t *g = step.op == 'c' ? fingerlink_group_create() : lv_group_create();
        ASSERT_NE(g, nullptr);
        groups_[step.name] = g;
        lv_obj_t *member = lv_obj_create(lv_scr_act());
        lv_group_add_obj(g, member);
        members_[step.name] = member;
    }

    std::string stack_names() const
    {
        std::string names;
        for (const indev_group_node *n = group_list; n != nullptr; n = n->next)
            names += name_of(n->group);
        return names;
    }

    char name_of(const void *group) const
    {
        if (group == nullptr)
            return '-';
        for (const auto &entry : groups_) {
            if (entry.second == group)
                return entry.first;
        }
        return '?';
    }

    std::map<char, lv_group_t *> groups_;
    std::map<char, lv_obj_t *> members_;
};

TEST_P(GroupStack, KeepsTheNewestGroupActive)
{
    const StackCase &c = std::get<0>(GetParam());
    for (const Step &step : c.steps)
        ASSERT_NO_FATAL_FAILURE(run(step));

    EXPECT_EQ(stack_names(), c.stack);
    EXPECT_EQ(name_of(lv_group_get_default()), c.active);
    if (indev_key != nullptr) {
        EXPECT_EQ(name_of(indev_key->group), c.active);
    }
    for (const auto &entry : members_) {
        bool gone = c.deleted.find(entry.first) != std::string::npos;
        SCOPED_TRACE(std::string("group ") + entry.first);
        EXPECT_EQ(lv_obj_get_group(entry.second) == nullptr, gone);
    }
    for (char name : c.deleted)
        groups_.erase(name); // gone: the tear-down must not touch them
}

const StackCase kStackCases[] = {
    {"OnlyGroupDestroyed", {{'c', 'a'}, {'d', 'a'}}, "", '-', "a"},
    {"NewerGroupDestroyed", {{'c', 'a'}, {'c', 'b'}, {'d', 'b'}}, "a", 'a', "b"},
    {"OlderGroupDestroyed", {{'c', 'a'}, {'c', 'b'}, {'d', 'a'}}, "b", 'b', "a"},
    {"MiddleGroupDestroyed", {{'c', 'a'}, {'c', 'b'}, {'c', 'c'}, {'d', 'b'}}, "ca", 'c', "b"},
    {"UnwoundInOrder",
     {{'c', 'a'}, {'c', 'b'}, {'c', 'c'}, {'d', 'c'}, {'d', 'b'}},
     "a",
     'a',
     "bc"},
    {"GroupNotOnTheStackDestroyed", {{'c', 'a'}, {'f', 'x'}, {'d', 'x'}}, "a", 'a', "x"},
    {"GroupDestroyedOnAnEmptyStack", {{'f', 'x'}, {'d', 'x'}}, "", '-', "x"},
    {"ThreeCreated", {{'c', 'a'}, {'c', 'b'}, {'c', 'c'}}, "cba", 'c', ""},
};

INSTANTIATE_TEST_SUITE_P(
    Cases, GroupStack, ::testing::Combine(::testing::ValuesIn(kStackCases), ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<StackCase, bool>> &param_info) {
        return std::string(std::get<0>(param_info.param).title) +
               (std::get<1>(param_info.param) ? "WithKeypad" : "WithoutKeypad");
    });

TEST(GroupStackNull, DestroyingNoGroupChangesNothing)
{
    lv_group_t *g = fingerlink_group_create();
    fingerlink_group_destroy(nullptr);
    ASSERT_NE(group_list, nullptr);
    EXPECT_EQ(group_list->group, g);
    EXPECT_EQ(lv_group_get_default(), g);
    fingerlink_group_destroy(g);
    EXPECT_EQ(group_list, nullptr);
}

} // namespace
