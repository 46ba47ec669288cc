/*
 * Builds, shows and tears down full-screen backgrounds. screen_bg_create fills a display-sized
 * pixel buffer with one colour, and screen_bg_show wraps it in an image object on the active
 * screen. setting_stop undoes a screen in this order: screen_obj_del for the object,
 * screen_bg_free for the image, then screen_return for the callback.
 */
#include "screen_bg.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

lv_img_dsc_t *screen_bg_create(lv_color_t fill)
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
    // For example, an 800 x 480 display gives 384000 pixels, and data_size becomes 384000 *
    // sizeof(lv_color_t).
    const uint32_t pixel_count = static_cast<uint32_t>(width) * height;
    dsc->data_size = pixel_count * sizeof(lv_color_t);
    auto *pixels = static_cast<lv_color_t *>(malloc(dsc->data_size));
    if (pixels == nullptr) {
        // The descriptor is released as well, so a failed pixel allocation leaks nothing.
        free(dsc);
        return nullptr;
    }
    for (uint32_t i = 0; i < pixel_count; ++i)
        pixels[i] = fill;
    dsc->data = reinterpret_cast<const uint8_t *>(pixels);
    return dsc;
}

void screen_bg_free(lv_img_dsc_t **bg)
{
    if (*bg == nullptr)
        return;
    // The buffer was allocated here as mutable pixels; the cast only drops the const that the
    // descriptor's data field carries.
    free(const_cast<uint8_t *>((*bg)->data));
    free(*bg);
    *bg = nullptr;
}

void screen_obj_del(lv_obj_t **obj)
{
    if (*obj == nullptr)
        return;
    lv_obj_del(*obj);
    *obj = nullptr;
}

void screen_return(void (**cb)(void))
{
    if (*cb != nullptr)
        (*cb)();
    *cb = nullptr;
}

lv_obj_t *screen_bg_show(const lv_img_dsc_t *bg)
{
    lv_obj_t *obj = lv_img_create(lv_scr_act());
    if (bg != nullptr) {
        lv_img_set_src(obj, bg);
    } else {
        lv_disp_t *disp = lv_disp_get_default();
        lv_obj_set_size(obj, lv_disp_get_hor_res(disp), lv_disp_get_ver_res(disp));
    }
    return obj;
}
