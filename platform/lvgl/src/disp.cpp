// Displays: driver records, registration, screens and the default display.
#include "lv_internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// UI thread only.
std::vector<lv_disp_t *> displays;
// The display that calls given a null display fall back to. The first registered display becomes
// it, and when it is removed the first display left in the list takes over, or none.
lv_disp_t *disp_default = nullptr;
// Saved and restored around a registration, so a registration made while another is in progress
// gets back the outer display afterwards.
lv_disp_t *disp_creating = nullptr; // set while a display makes its own screens

// Made as a screen and then taken out of the display's screen list, so it is neither counted nor
// resized with the screens; lv_disp_remove deletes both layers itself.
lv_obj_t *disp_make_layer(lv_disp_t *disp)
{
    lv_obj_t *layer = lv_obj_create(nullptr);
    layer->theme_styles = nullptr; // layers are see-through and let touches pass
    lv_obj_clear_flag(layer, LV_OBJ_FLAG_CLICKABLE);
    disp_remove_screen(disp, layer);
    return layer;
}

} // namespace

// The display that new screens belong to: the one being registered, else the default, which is
// null before any registration.
lv_disp_t *disp_get_creating()
{
    return disp_creating ? disp_creating : disp_default;
}

// Grows the array by exactly one entry per call, so screens stay in creation order.
void disp_add_screen(lv_disp_t *disp, lv_obj_t *scr)
{
    auto **screens = static_cast<lv_obj_t **>(
        std::realloc(disp->screens, sizeof(lv_obj_t *) * (disp->screen_cnt + 1)));
    if (screens == nullptr)
        std::abort(); // out of memory: nothing sensible is left to do
    disp->screens = screens;
    disp->screens[disp->screen_cnt++] = scr;
}

// Absent screens are ignored. Later entries shift down one place, keeping their order; the
// allocation is not shrunk. The active or previous screen pointer is cleared if it named the
// removed screen.
void disp_remove_screen(lv_disp_t *disp, lv_obj_t *scr)
{
    lv_obj_t **end = disp->screens + disp->screen_cnt;
    lv_obj_t **it = std::find(disp->screens, end, scr);
    if (it == end)
        return;
    std::copy(it + 1, end, it);
    disp->screen_cnt--;
    if (disp->act_scr == scr)
        disp->act_scr = nullptr;
    if (disp->prev_scr == scr)
        disp->prev_scr = nullptr;
}

// Each lv_disp_remove erases its display from the list, so the loop ends once all are gone.
void disp_delete_all()
{
    while (!displays.empty())
        lv_disp_remove(displays.back());
}

void lv_disp_draw_buf_init(lv_disp_draw_buf_t *draw_buf, void *buf1, void *buf2,
                           uint32_t size_in_px_cnt)
{
    // Zeroing first leaves every field not set below at zero or null.
    std::memset(draw_buf, 0, sizeof(*draw_buf));
    draw_buf->buf1 = buf1;
    draw_buf->buf2 = buf2;
    draw_buf->buf_act = buf1;
    // Counted in pixels, not bytes.
    draw_buf->size = size_in_px_cnt;
}

void lv_disp_drv_init(lv_disp_drv_t *driver)
{
    std::memset(driver, 0, sizeof(*driver));
    driver->hor_res = 320;
    driver->ver_res = 240;
    // Negative means no separate panel size; the physical getters then return the logical
    // resolution.
    driver->physical_hor_res = -1;
    driver->physical_ver_res = -1;
    driver->dpi = LV_DPI_DEF;
    driver->screen_transp = LV_COLOR_SCREEN_TRANSP;
}

lv_disp_t *lv_disp_drv_register(lv_disp_drv_t *driver)
{
    // calloc leaves screens null and screen_cnt zero, as disp_add_screen expects.
    auto *disp = static_cast<lv_disp_t *>(std::calloc(1, sizeof(lv_disp_t)));
    if (disp == nullptr)
        return nullptr;
    // Only the pointer is kept, so the driver record must outlive the display.
    disp->driver = driver;
    displays.push_back(disp);
    if (disp_default == nullptr)
        disp_default = disp;
    disp->bg_color = lv_color_white();
    disp->bg_opa = driver->screen_transp ? LV_OPA_TRANSP : LV_OPA_COVER;
    // The theme is set up before any of the display's objects are made.
    theme_init(disp);

    lv_disp_t *outer = disp_creating;
    disp_creating = disp;
    disp->act_scr = lv_obj_create(nullptr);
    disp->top_layer = disp_make_layer(disp);
    disp->sys_layer = disp_make_layer(disp);
    disp_creating = outer;

    // The active screen is invalidated whole and the timer is made ready, so the first frame is
    // drawn on the next timer pass without waiting a full period.
    disp->refr_timer = lv_timer_create(refr_timer_cb, LV_DISP_DEF_REFR_PERIOD, disp);
    lv_obj_invalidate(disp->act_scr);
    lv_timer_ready(disp->refr_timer); // the first screen is drawn at the next handler call
    return disp;
}

void lv_disp_drv_update(lv_disp_t *disp, lv_disp_drv_t *new_drv)
{
    disp->driver = new_drv;
    // Only entries in screens are resized; the two layers are not in that list.
    for (uint32_t i = 0; i < disp->screen_cnt; i++) {
        disp->screens[i]->w = lv_disp_get_hor_res(disp);
        disp->screens[i]->h = lv_disp_get_ver_res(disp);
        obj_refresh_geometry(disp->screens[i]);
    }
    refr_invalidate_area(disp, nullptr);
    // Areas are inclusive: a 320 x 240 display gives {0, 0, 319, 239}.
    lv_area_t all = {0, 0, lv_disp_get_hor_res(disp) - 1, lv_disp_get_ver_res(disp) - 1};
    refr_invalidate_area(disp, &all);
}

// An unknown display is ignored. Screens and layers are deleted before the timer and theme go, and
// the record is freed last.
void lv_disp_remove(lv_disp_t *disp)
{
    auto it = std::find(displays.begin(), displays.end(), disp);
    if (it == displays.end())
        return;
    // Input devices of this display lose it; they stop reading.
    for (lv_indev_t *indev = lv_indev_get_next(nullptr); indev; indev = lv_indev_get_next(indev)) {
        if (indev->driver->disp == disp)
            indev->driver->disp = nullptr;
    }
    obj_delete_all_screens(disp);
    lv_obj_del(disp->top_layer);
    lv_obj_del(disp->sys_layer);
    lv_timer_del(disp->refr_timer);
    theme_deinit(disp);
    displays.erase(std::find(displays.begin(), displays.end(), disp));
    if (disp_default == disp)
        disp_default = displays.empty() ? nullptr : displays.front();
    std::free(disp->screens);
    std::free(disp);
}

void lv_disp_set_default(lv_disp_t *disp)
{
    disp_default = disp;
}

lv_disp_t *lv_disp_get_default(void)
{
    return disp_default;
}

// A null argument yields the first display. The last display, or one not in the list, yields null.
lv_disp_t *lv_disp_get_next(lv_disp_t *disp)
{
    if (disp == nullptr)
        return displays.empty() ? nullptr : displays.front();
    auto it = std::find(displays.begin(), displays.end(), disp);
    if (it == displays.end() || it + 1 == displays.end())
        return nullptr;
    return *(it + 1);
}

static lv_disp_t *disp_or_default(const lv_disp_t *disp)
{
    return disp ? const_cast<lv_disp_t *>(disp) : disp_default;
}

// A quarter turn swaps the axes: a 320 x 240 driver rotated 90 degrees reports 240 wide and 320
// high.
static bool disp_is_turned(const lv_disp_t *disp)
{
    return disp->driver->rotated == LV_DISP_ROT_90 || disp->driver->rotated == LV_DISP_ROT_270;
}

lv_coord_t lv_disp_get_hor_res(lv_disp_t *disp)
{
    disp = disp_or_default(disp);
    if (disp == nullptr)
        return 0;
    return disp_is_turned(disp) ? disp->driver->ver_res : disp->driver->hor_res;
}

lv_coord_t lv_disp_get_ver_res(lv_disp_t *disp)
{
    disp = disp_or_default(disp);
    if (disp == nullptr)
        return 0;
    return disp_is_turned(disp) ? disp->driver->hor_res : disp->driver->ver_res;
}

lv_coord_t lv_disp_get_physical_hor_res(lv_disp_t *disp)
{
    disp = disp_or_default(disp);
    if (disp == nullptr)
        return 0;
    return disp->driver->physical_hor_res > 0 ? disp->driver->physical_hor_res
                                              : lv_disp_get_hor_res(disp);
}

lv_coord_t lv_disp_get_physical_ver_res(lv_disp_t *disp)
{
    disp = disp_or_default(disp);
    if (disp == nullptr)
        return 0;
    return disp->driver->physical_ver_res > 0 ? disp->driver->physical_ver_res
                                              : lv_disp_get_ver_res(disp);
}

// The DPI comes from the driver; LV_DPI_DEF is returned when there is no display at all.
lv_coord_t lv_disp_get_dpi(const lv_disp_t *disp)
{
    disp = disp_or_default(disp);
    return disp ? static_cast<lv_coord_t>(disp->driver->dpi) : LV_DPI_DEF;
}

void lv_disp_set_rotation(lv_disp_t *disp, lv_disp_rot_t rotation)
{
    disp = disp_or_default(disp);
    if (disp == nullptr)
        return;
    // The rotation is written into the driver record, and lv_disp_drv_update then resizes the
    // screens and redraws everything.
    disp->driver->rotated = rotation;
    lv_disp_drv_update(disp, disp->driver);
}

lv_disp_rot_t lv_disp_get_rotation(lv_disp_t *disp)
{
    disp = disp_or_default(disp);
    return disp ? static_cast<lv_disp_rot_t>(disp->driver->rotated) : LV_DISP_ROT_NONE;
}

void lv_disp_flush_ready(lv_disp_drv_t *disp_drv)
{
    // May come from another thread (a DMA completion); the UI thread polls it.
    __atomic_store_n(&disp_drv->draw_buf->flushing, 0, __ATOMIC_RELEASE);
    __atomic_store_n(&disp_drv->draw_buf->flushing_last, 0, __ATOMIC_RELEASE);
}

bool lv_disp_flush_is_last(lv_disp_drv_t *disp_drv)
{
    // The acquire load pairs with the release stores in lv_disp_flush_ready.
    return __atomic_load_n(&disp_drv->draw_buf->flushing_last, __ATOMIC_ACQUIRE) != 0;
}

lv_obj_t *lv_disp_get_scr_act(lv_disp_t *disp)
{
    disp = disp_or_default(disp);
    return disp ? disp->act_scr : nullptr;
}

lv_obj_t *lv_disp_get_scr_prev(lv_disp_t *disp)
{
    disp = disp_or_default(disp);
    return disp ? disp->prev_scr : nullptr;
}

lv_obj_t *lv_disp_get_layer_top(lv_disp_t *disp)
{
    disp = disp_or_default(disp);
    return disp ? disp->top_layer : nullptr;
}

lv_obj_t *lv_disp_get_layer_sys(lv_disp_t *disp)
{
    disp = disp_or_default(disp);
    return disp ? disp->sys_layer : nullptr;
}

// Does nothing without a display or when the screen is already active. Events arrive in order: old
// unload start, new load start, switch, new loaded, old unloaded. prev_scr is left as it is.
void lv_disp_load_scr(lv_obj_t *scr)
{
    lv_disp_t *disp = lv_obj_get_disp(scr);
    if (disp == nullptr || disp->act_scr == scr)
        return;
    lv_obj_t *old = disp->act_scr;
    if (old)
        lv_event_send(old, LV_EVENT_SCREEN_UNLOAD_START, nullptr);
    lv_event_send(scr, LV_EVENT_SCREEN_LOAD_START, nullptr);
    disp->act_scr = scr;
    lv_obj_invalidate(scr);
    lv_event_send(scr, LV_EVENT_SCREEN_LOADED, nullptr);
    if (old)
        lv_event_send(old, LV_EVENT_SCREEN_UNLOADED, nullptr);
}
