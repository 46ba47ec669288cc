/*
 * Creates a button at (10,10) sized 100x40 and redraws through the fixture. It checks that a pixel
 * inside the button has the blue palette colour, then clicks it and expects exactly one CLICKED
 * event.
 */
#include "lvgl_fixture.h"

namespace {

int clicks = 0;

void count_click(lv_event_t *e)
{
    if (lv_event_get_code(e) == LV_EVENT_CLICKED)
        clicks++;
}

} // namespace

TEST_F(LvglFixture, ButtonIsDrawnAndClicked)
{
    lv_obj_t *btn = lv_btn_create(lv_scr_act());
    lv_obj_set_size(btn, 100, 40);
    lv_obj_align(btn, LV_ALIGN_TOP_LEFT, 10, 10);
    lv_obj_add_event_cb(btn, count_click, LV_EVENT_ALL, nullptr);
    lv_obj_t *label = lv_label_create(btn);
    lv_label_set_text(label, "Button");
    lv_obj_center(label);
    refresh();
    // (60,15) lies inside the button's area of x 10..110 and y 10..50.
    EXPECT_EQ(pixel(60, 15), lv_palette_main(LV_PALETTE_BLUE).full);
    click(50, 30);
    EXPECT_EQ(clicks, 1);
}
