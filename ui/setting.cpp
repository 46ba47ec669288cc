#include "setting.h"

#include "lvgl.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

lv_obj_t *setting_main_bg_obj;
lv_img_dsc_t *img_bg;
void (*pReturn_cb)(void);

// Opaque grey: R, G, B 0x55 and alpha 0xFF.
constexpr uint32_t kBackgroundHex = 0x555555;
// Opaque pure red, shown only while a widget has keypad focus.
constexpr uint32_t kFocusOutlineHex = 0xFF0000;

lv_img_dsc_t *create_bg()
{
    lv_disp_t *disp = lv_disp_get_default();
    lv_coord_t width = lv_disp_get_hor_res(disp);
    lv_coord_t height = lv_disp_get_ver_res(disp);
    auto *dsc = static_cast<lv_img_dsc_t *>(malloc(sizeof(lv_img_dsc_t)));
    if (dsc == nullptr)
        return nullptr;
    memset(dsc, 0, sizeof(*dsc));
    dsc->header.always_zero = 0;
    dsc->header.w = width;
    dsc->header.h = height;
    dsc->header.cf = LV_IMG_CF_TRUE_COLOR_ALPHA;
    dsc->data_size = static_cast<uint32_t>(width) * height * sizeof(lv_color_t);
    auto *pixels = static_cast<lv_color_t *>(malloc(dsc->data_size));
    if (pixels == nullptr) {
        free(dsc);
        return nullptr;
    }
    lv_color_t grey = lv_color_hex(kBackgroundHex);
    for (uint32_t i = 0; i < static_cast<uint32_t>(width) * height; ++i)
        pixels[i] = grey;
    dsc->data = reinterpret_cast<const uint8_t *>(pixels);
    return dsc;
}

// "Button": counts its clicks in its label; the count wraps at 256 and outlives
// the screen.
void btn0_event_cb(lv_event_t *e)
{
    static uint8_t cnt = 0;
    if (lv_event_get_code(e) != LV_EVENT_CLICKED)
        return;
    cnt++;
    lv_obj_t *label = lv_obj_get_child(lv_event_get_target(e), 0);
    lv_label_set_text_fmt(label, "Button: %d", cnt);
}

// "exit": deletes its own button with the whole screen from inside its click event.
void btn1_event_cb(lv_event_t *e)
{
    if (lv_event_get_code(e) != LV_EVENT_CLICKED)
        return;
    setting_stop();
}

// The switch changes its own look when clicked; nothing reads it.
void sw_event_handler(lv_event_t *e)
{
    (void)e;
}

struct WidgetRow {
    lv_obj_t *(*create)(lv_obj_t *parent);
    lv_coord_t width, height, x, y;
    lv_event_cb_t callback;
    const char *label; // null: no label
};

// One column at x 10, top to bottom, in creation order.
const WidgetRow kWidgets[] = {
    {lv_btn_create, 120, 50, 10, 10, btn0_event_cb, "Button"},
    {lv_switch_create, 60, 30, 10, 70, sw_event_handler, nullptr},
    {lv_btn_create, 120, 50, 10, 120, btn1_event_cb, "exit"},
};

void create_widget(lv_obj_t *parent, const WidgetRow &row)
{
    lv_obj_t *obj = row.create(parent);
    lv_obj_set_style_outline_color(obj, lv_color_hex(kFocusOutlineHex),
                                   LV_PART_MAIN | LV_STATE_FOCUS_KEY);
    lv_obj_set_size(obj, row.width, row.height);
    lv_obj_add_event_cb(obj, row.callback, LV_EVENT_ALL, nullptr);
    lv_obj_align(obj, LV_ALIGN_TOP_LEFT, row.x, row.y);
    if (row.label == nullptr)
        return;
    lv_obj_t *label = lv_label_create(obj);
    lv_label_set_text(label, row.label);
    lv_obj_center(label);
}

} // namespace

void setting_start(void (*return_cb)(void))
{
    pReturn_cb = return_cb;
    img_bg = create_bg();
    setting_main_bg_obj = lv_img_create(lv_scr_act());
    if (img_bg != nullptr) {
        lv_img_set_src(setting_main_bg_obj, img_bg);
    } else {
        // Without a background the image object would have no size and clip every
        // widget: keep the screen usable, only without its grey.
        lv_disp_t *disp = lv_disp_get_default();
        lv_obj_set_size(setting_main_bg_obj, lv_disp_get_hor_res(disp), lv_disp_get_ver_res(disp));
    }
    for (const WidgetRow &row : kWidgets)
        create_widget(setting_main_bg_obj, row);
}

void setting_stop(void)
{
    if (setting_main_bg_obj != nullptr) {
        lv_obj_del(setting_main_bg_obj);
        setting_main_bg_obj = nullptr;
    }
    if (img_bg != nullptr) {
        free(const_cast<uint8_t *>(img_bg->data));
        free(img_bg);
        img_bg = nullptr;
    }
    if (pReturn_cb != nullptr)
        pReturn_cb();
    pReturn_cb = nullptr;
}
