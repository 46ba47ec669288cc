// Focus groups and a keypad bound to them.
#include "lvgl_fixture.h"

#include <vector>

namespace {

// Adds a keypad on top of the fixture's display and pointer. Its reads report `key` and
// `key_down`, which press_key sets.
class GroupTest : public LvglFixture {
  public:
    uint32_t key = 0;
    bool key_down = false;

  protected:
    void SetUp() override
    {
        LvglFixture::SetUp();
        lv_indev_drv_init(&keypad_drv);
        keypad_drv.type = LV_INDEV_TYPE_KEYPAD;
        keypad_drv.read_cb = read_key;
        keypad_drv.user_data = this;
        // This runs after the fixture's SetUp, so LVGL is initialised and the display is
        // registered before the keypad joins.
        keypad = lv_indev_drv_register(&keypad_drv);
    }

    // Presses and releases a key, one input period each.
    void press_key(uint32_t k)
    {
        key = k;
        key_down = true;
        // The press and the release each last one read period, so the keypad's read timer sees
        // both of them, in that order.
        run_for(LV_INDEV_DEF_READ_PERIOD);
        key_down = false;
        run_for(LV_INDEV_DEF_READ_PERIOD);
    }

    // This is static so it fits read_cb; it finds its fixture through user_data.
    static void read_key(lv_indev_drv_t *drv, lv_indev_data_t *data)
    {
        auto *self = static_cast<GroupTest *>(drv->user_data);
        data->key = self->key;
        data->state = self->key_down ? LV_INDEV_STATE_PRESSED : LV_INDEV_STATE_RELEASED;
    }

    lv_indev_drv_t keypad_drv{};
    lv_indev_t *keypad = nullptr;
};

void count_clicks(lv_event_t *e)
{
    // Only CLICKED counts. The user data is an int counter, which must stay valid for as long as
    // the callback is attached.
    if (lv_event_get_code(e) == LV_EVENT_CLICKED)
        ++*static_cast<int *>(lv_event_get_user_data(e));
}

TEST_F(GroupTest, ButtonsAndSwitchesJoinTheDefaultGroupLabelsAndImagesDoNot)
{
    lv_group_t *g = lv_group_create();
    lv_group_set_default(g);
    EXPECT_EQ(lv_group_get_default(), g);
    lv_obj_t *btn = lv_btn_create(lv_scr_act());
    lv_obj_t *sw = lv_switch_create(lv_scr_act());
    lv_label_create(btn);
    lv_img_create(lv_scr_act());
    lv_obj_create(lv_scr_act());
    // Only the button and the switch joined the default group: the label, the image and the plain
    // object did not.
    EXPECT_EQ(lv_group_get_obj_count(g), 2u);
    EXPECT_EQ(lv_obj_get_group(btn), g);
    EXPECT_EQ(lv_obj_get_group(sw), g);
    EXPECT_EQ(lv_group_get_focused(g), btn);                 // the first member is focused at once
    EXPECT_FALSE(lv_obj_has_state(btn, LV_STATE_FOCUS_KEY)); // not by a key
}

TEST_F(GroupTest, NextAndPrevMoveTheFocusWithTheKeyRing)
{
    lv_group_t *g = lv_group_create();
    lv_group_set_default(g);
    // Binding the keypad routes its navigation and enter keys to the group's focused object.
    lv_indev_set_group(keypad, g);
    EXPECT_EQ(keypad->group, g);
    lv_obj_t *a = lv_btn_create(lv_scr_act());
    lv_obj_t *b = lv_btn_create(lv_scr_act());
    // NEXT moves the focus from a to b, and because a key moved it, b also gets FOCUS_KEY.
    press_key(LV_KEY_NEXT);
    EXPECT_EQ(lv_group_get_focused(g), b);
    EXPECT_TRUE(lv_obj_has_state(b, LV_STATE_FOCUSED | LV_STATE_FOCUS_KEY));
    EXPECT_FALSE(lv_obj_has_state(a, LV_STATE_FOCUSED));
    press_key(LV_KEY_NEXT); // wraps around
    EXPECT_EQ(lv_group_get_focused(g), a);
    EXPECT_TRUE(lv_obj_has_state(a, LV_STATE_FOCUS_KEY));
    press_key(LV_KEY_PREV);
    EXPECT_EQ(lv_group_get_focused(g), b);
}

TEST_F(GroupTest, EnterClicksTheFocusedObject)
{
    lv_group_t *g = lv_group_create();
    lv_group_set_default(g);
    lv_indev_set_group(keypad, g);
    lv_obj_t *btn = lv_btn_create(lv_scr_act());
    lv_obj_t *sw = lv_switch_create(lv_scr_act());
    int clicks = 0;
    lv_obj_add_event_cb(btn, count_clicks, LV_EVENT_ALL, &clicks);
    // ENTER clicks the focused button once. NEXT then focuses the switch, ENTER checks it and LEFT
    // unchecks it. The count stays at 1 because those keys reach the switch, not the button.
    press_key(LV_KEY_ENTER);
    EXPECT_EQ(clicks, 1);
    press_key(LV_KEY_NEXT);
    press_key(LV_KEY_ENTER);
    EXPECT_TRUE(lv_obj_has_state(sw, LV_STATE_CHECKED));
    press_key(LV_KEY_LEFT);
    EXPECT_FALSE(lv_obj_has_state(sw, LV_STATE_CHECKED));
    EXPECT_EQ(clicks, 1);
    // The object goes here so that no callback still holds the address of this local once the test
    // returns.
    lv_obj_del(btn); // `clicks` ends with this test
}

TEST_F(GroupTest, DeletingAGroupUnbindsItsKeypadAndStopsBeingDefault)
{
    lv_group_t *g = lv_group_create();
    lv_group_set_default(g);
    lv_indev_set_group(keypad, g);
    lv_obj_t *btn = lv_btn_create(lv_scr_act());
    // Deleting the group clears the default, the keypad's binding, and each member's group and
    // focus.
    lv_group_del(g);
    EXPECT_EQ(lv_group_get_default(), nullptr);
    EXPECT_EQ(keypad->group, nullptr);
    EXPECT_EQ(lv_obj_get_group(btn), nullptr);
    EXPECT_FALSE(lv_obj_has_state(btn, LV_STATE_FOCUSED));
    press_key(LV_KEY_ENTER); // no group: nothing happens, nothing breaks
}

TEST_F(GroupTest, StackedGroupsAsTheInputPortUsesThem)
{
    lv_group_t *older = lv_group_create();
    lv_group_set_default(older);
    lv_indev_set_group(keypad, older);
    lv_obj_t *first = lv_btn_create(lv_scr_act());
    lv_group_t *newer = lv_group_create();
    // Each new default group catches only the objects created after it. The keypad follows
    // whichever group it was last set to.
    lv_group_set_default(newer);
    lv_indev_set_group(keypad, newer);
    lv_obj_t *second = lv_btn_create(lv_scr_act());
    EXPECT_EQ(lv_obj_get_group(first), older);
    EXPECT_EQ(lv_obj_get_group(second), newer);
    lv_group_del(older);
    EXPECT_EQ(lv_group_get_default(), newer);
    EXPECT_EQ(keypad->group, newer);
    EXPECT_EQ(lv_group_get_focused(newer), second);
    lv_group_set_default(nullptr);
    lv_indev_set_group(keypad, nullptr);
    // With no default group and no keypad group, new buttons join no group.
    EXPECT_EQ(lv_obj_get_group(lv_btn_create(lv_scr_act())), nullptr);
}

TEST_F(GroupTest, DeletedFocusedObjectPassesTheFocusOn)
{
    lv_group_t *g = lv_group_create();
    lv_group_set_default(g);
    lv_obj_t *a = lv_btn_create(lv_scr_act());
    lv_obj_t *b = lv_btn_create(lv_scr_act());
    EXPECT_EQ(lv_group_get_focused(g), a);
    // Deleting the focused object moves the focus to the next member. Once the last member is
    // deleted, the focus is null and the group is empty.
    lv_obj_del(a);
    EXPECT_EQ(lv_group_get_focused(g), b);
    EXPECT_EQ(lv_group_get_obj_count(g), 1u);
    lv_obj_del(b);
    EXPECT_EQ(lv_group_get_focused(g), nullptr);
    EXPECT_EQ(lv_group_get_obj_count(g), 0u);
}

TEST_F(GroupTest, PointerDevicesTakeNoGroup)
{
    lv_group_t *g = lv_group_create();
    // The group is not stored for a pointer device.
    lv_indev_set_group(indev, g);
    EXPECT_EQ(indev->group, nullptr);
}

} // namespace
