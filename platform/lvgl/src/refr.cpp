// Invalidation and refresh: invalid areas are collected per display, joined
// where that saves pixels, drawn into the draw buffer band by band and handed
// to the driver's flush callback.
#include "draw.h"

#include <algorithm>
#include <cstring>

namespace {

// Coordinates are inclusive: a 320x240 display gives {0, 0, 319, 239}.
lv_area_t disp_area(lv_disp_t *disp)
{
    return {0, 0, lv_disp_get_hor_res(disp) - 1, lv_disp_get_ver_res(disp) - 1};
}

// Merges overlapping areas when the merged one is smaller than the two together.
void refr_join_areas(lv_disp_t *disp)
{
    // An area already merged away is skipped as a target. A target that grows is compared against
    // later areas in its grown form.
    for (uint16_t in = 0; in < disp->inv_p; in++) {
        if (disp->inv_area_joined[in])
            continue;
        for (uint16_t from = 0; from < disp->inv_p; from++) {
            if (disp->inv_area_joined[from] || in == from ||
                !area_is_on(&disp->inv_areas[in], &disp->inv_areas[from]))
                continue;
            const lv_area_t &a = disp->inv_areas[in];
            const lv_area_t &b = disp->inv_areas[from];
            lv_area_t joined = {std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2),
                                std::max(a.y2, b.y2)};
            // Two overlapping 10x10 areas shifted by 5 pixels give a 15x10 join: 150 is less than
            // 200, so they merge, and the absorbed one is only flagged, never removed.
            if (area_size(&joined) < area_size(&a) + area_size(&b)) {
                disp->inv_areas[in] = joined;
                disp->inv_area_joined[from] = 1;
            }
        }
    }
}

// The deepest object that alone covers the area: drawing can start there.
lv_obj_t *refr_top_cover(lv_obj_t *obj, const lv_area_t *area)
{
    // The area must lie wholly inside the object's coordinates, and a hidden object covers
    // nothing.
    if (lv_obj_has_flag(obj, LV_OBJ_FLAG_HIDDEN) || !area_is_in(area, &obj->coords))
        return nullptr;
    // Children are tried from last to first, topmost first, so the deepest, topmost cover wins.
    for (size_t i = obj->children.size(); i-- > 0;) {
        if (lv_obj_t *found = refr_top_cover(obj->children[i], area))
            return found;
    }
    bool (*covers)(const lv_obj_t *, const lv_area_t *) = nullptr;
    // The nearest class in the chain that defines covers decides; a chain with none never covers.
    for (const lv_obj_class_t *c = obj->class_p; c && !covers; c = c->base_class)
        covers = c->covers;
    return covers && covers(obj, area) ? obj : nullptr;
}

lv_area_t clip_to_ancestors(const lv_obj_t *obj, lv_area_t clip)
{
    for (const lv_obj_t *p = obj->parent; p; p = p->parent) {
        // An empty result is returned as {0, 0, -1, -1}, where x1 > x2 marks it empty for callers.
        if (!area_intersect(&clip, &clip, &p->coords))
            return {0, 0, -1, -1};
    }
    return clip;
}

// Draws `top` and everything above it: its younger siblings and those of each
// ancestor, each clipped to its parents.
void refr_draw_from(const DrawCtx &ctx, lv_obj_t *top)
{
    DrawCtx c = ctx;
    c.clip = clip_to_ancestors(top, ctx.clip);
    if (c.clip.x1 <= c.clip.x2)
        draw_obj_tree(c, top);
    // At each level only siblings after the child are drawn, because later siblings lie on top;
    // their clip is the child's, since they share its ancestors.
    for (lv_obj_t *child = top; child->parent; child = child->parent) {
        lv_obj_t *parent = child->parent;
        c.clip = clip_to_ancestors(child, ctx.clip);
        if (c.clip.x1 > c.clip.x2)
            continue;
        auto it = std::find(parent->children.begin(), parent->children.end(), child);
        for (++it; it != parent->children.end(); ++it)
            draw_obj_tree(c, *it);
    }
}

void refr_wait_flush(lv_disp_t *disp)
{
    lv_disp_drv_t *drv = disp->driver;
    // The flushing flag is cleared outside this loop; wait_cb runs on each pass while the driver
    // still holds a buffer.
    while (__atomic_load_n(&drv->draw_buf->flushing, __ATOMIC_ACQUIRE)) {
        if (drv->wait_cb)
            drv->wait_cb(drv);
    }
}

// Turns a rendered band by 180 degrees for a display rotated in software.
void refr_rotate_180(lv_disp_t *disp, lv_area_t *area, lv_color_t *buf)
{
    // Reversing the pixels turns the band by 180 degrees, and the area is mirrored to match: on
    // 320x240, band {0, 0, 319, 9} becomes {0, 230, 319, 239}.
    std::reverse(buf, buf + area_size(area));
    lv_coord_t w = disp->driver->hor_res;
    lv_coord_t h = disp->driver->ver_res;
    *area = {w - 1 - area->x2, h - 1 - area->y2, w - 1 - area->x1, h - 1 - area->y1};
}

void refr_flush(lv_disp_t *disp, lv_area_t area, bool last)
{
    lv_disp_drv_t *drv = disp->driver;
    lv_disp_draw_buf_t *draw_buf = drv->draw_buf;
    auto *buf = static_cast<lv_color_t *>(draw_buf->buf_act);
    if (drv->sw_rotate && drv->rotated == LV_DISP_ROT_180)
        refr_rotate_180(disp, &area, buf);
    // A previous flush must finish before a new one starts.
    refr_wait_flush(disp);
    __atomic_store_n(&draw_buf->flushing_last, last ? 1 : 0, __ATOMIC_RELEASE);
    // Both flags are set before flush_cb, since the callback may call lv_disp_flush_ready at once,
    // which clears flushing.
    __atomic_store_n(&draw_buf->flushing, 1, __ATOMIC_RELEASE);
    if (drv->flush_cb)
        drv->flush_cb(drv, &area, buf);
    else
        lv_disp_flush_ready(drv);
    // With two buffers the next band is drawn into the other one while this one is sent out.
    if (draw_buf->buf2)
        draw_buf->buf_act = draw_buf->buf_act == draw_buf->buf1 ? draw_buf->buf2 : draw_buf->buf1;
}

void refr_band(lv_disp_t *disp, const lv_area_t &band, bool last)
{
    lv_disp_drv_t *drv = disp->driver;
    if (drv->draw_buf->buf2 == nullptr)
        refr_wait_flush(disp); // the one buffer is still being copied out
    DrawCtx ctx{static_cast<lv_color_t *>(drv->draw_buf->buf_act), band, band};
    // A transparent screen starts from zeroed pixels rather than whatever the last band left.
    if (drv->screen_transp)
        std::memset(static_cast<void *>(ctx.buf), 0, area_size(&band) * sizeof(lv_color_t));
    lv_obj_t *scr = disp->act_scr;
    lv_obj_t *top = scr ? refr_top_cover(scr, &band) : nullptr;
    // The display background is blended only when no object covers the whole band.
    if (top == nullptr && disp->bg_opa > LV_OPA_MIN) {
        for (lv_coord_t y = band.y1; y <= band.y2; y++)
            blend_span(draw_px(ctx, band.x1, y), lv_area_get_width(&band), disp->bg_color,
                       disp->bg_opa, nullptr);
    }
    if (top || scr)
        refr_draw_from(ctx, top ? top : scr);
    // The top and system layers are drawn last, over the screen, on every band.
    draw_obj_tree(ctx, disp->top_layer);
    draw_obj_tree(ctx, disp->sys_layer);
    refr_flush(disp, band, last);
}

// One invalid area, in bands as tall as the draw buffer allows.
void refr_area(lv_disp_t *disp, lv_area_t area, bool last_area)
{
    lv_disp_drv_t *drv = disp->driver;
    // The rounder may widen the area, so it is clipped back to the display; an area wholly off
    // screen is dropped.
    if (drv->rounder_cb) {
        drv->rounder_cb(drv, &area);
        lv_area_t scr = disp_area(disp);
        if (!area_intersect(&area, &area, &scr))
            return;
    }
    lv_coord_t w = lv_area_get_width(&area);
    // Rows per band are the buffer size divided by the area width: a 3200-pixel buffer and a
    // 320-wide area give 10 rows, so 25 rows draw as bands of 10, 10 and 5.
    lv_coord_t max_rows = static_cast<lv_coord_t>(drv->draw_buf->size / static_cast<uint32_t>(w));
    if (max_rows <= 0)
        return; // the buffer cannot hold one row of the area
    for (lv_coord_t y = area.y1; y <= area.y2; y += max_rows) {
        lv_area_t band = {area.x1, y, area.x2, std::min(area.y2, y + max_rows - 1)};
        // Only the final band of the final area is flagged last.
        refr_band(disp, band, last_area && band.y2 == area.y2);
    }
}

void refr_disp(lv_disp_t *disp)
{
    lv_disp_drv_t *drv = disp->driver;
    if (disp->inv_p == 0 || drv->draw_buf == nullptr || drv->draw_buf->buf_act == nullptr)
        return;
    refr_join_areas(disp);
    // Work on a copy: drawing must not see areas added meanwhile half-handled.
    uint16_t count = disp->inv_p;
    lv_area_t areas[LV_INV_BUF_SIZE];
    uint8_t joined[LV_INV_BUF_SIZE];
    std::copy(disp->inv_areas, disp->inv_areas + count, areas);
    std::copy(disp->inv_area_joined, disp->inv_area_joined + count, joined);
    disp->inv_p = 0;
    std::fill(std::begin(disp->inv_area_joined), std::end(disp->inv_area_joined), 0);
    uint16_t last = count;
    // last is one past the final area not merged away, so the last-flush flag lands on the area
    // that is really drawn last.
    while (last > 0 && joined[last - 1])
        last--;
    uint32_t px = 0;
    for (uint16_t i = 0; i < count; i++) {
        if (joined[i])
            continue;
        refr_area(disp, areas[i], i + 1 == last);
        // The pixel count uses sizes before the rounder and reports 0 as the time.
        px += area_size(&areas[i]);
    }
    if (drv->monitor_cb)
        drv->monitor_cb(drv, 0, px);
}

bool obj_on_shown_screen(const lv_obj_t *obj, lv_disp_t **disp_out)
{
    const lv_obj_t *scr = lv_obj_get_screen(obj);
    lv_disp_t *disp = scr->disp;
    // The root must be the active screen or one of the two layers; other loaded screens count as
    // not shown.
    if (disp == nullptr ||
        (scr != disp->act_scr && scr != disp->top_layer && scr != disp->sys_layer))
        return false;
    // A hidden flag on the object or any ancestor hides it; disp_out is written only on success.
    for (const lv_obj_t *o = obj; o; o = o->parent) {
        if (lv_obj_has_flag(o, LV_OBJ_FLAG_HIDDEN))
            return false;
    }
    *disp_out = disp;
    return true;
}

} // namespace

void refr_invalidate_area(lv_disp_t *disp, const lv_area_t *area)
{
    if (disp == nullptr)
        return;
    if (area == nullptr) {
        // A null area drops every pending area.
        disp->inv_p = 0;
        return;
    }
    lv_area_t scr = disp_area(disp);
    lv_area_t com;
    if (!area_intersect(&com, area, &scr))
        return;
    // In full-refresh mode any change redraws the whole display.
    if (disp->driver->full_refresh)
        com = scr;
    for (uint16_t i = 0; i < disp->inv_p; i++) {
        // An area already inside a pending one adds nothing.
        if (area_is_in(&com, &disp->inv_areas[i]))
            return;
    }
    // When the list is full it is replaced by one full-display area.
    if (disp->inv_p >= LV_INV_BUF_SIZE) {
        // Too many pieces: redrawing everything is cheaper than tracking them.
        disp->inv_p = 0;
        com = scr;
    }
    disp->inv_areas[disp->inv_p] = com;
    disp->inv_area_joined[disp->inv_p] = 0;
    disp->inv_p++;
}

void refr_timer_cb(lv_timer_t *timer)
{
    refr_disp(static_cast<lv_disp_t *>(timer->user_data));
}

void lv_refr_now(lv_disp_t *disp)
{
    if (disp) {
        refr_disp(disp);
        return;
    }
    for (lv_disp_t *d = lv_disp_get_next(nullptr); d; d = lv_disp_get_next(d))
        refr_disp(d);
}

void lv_obj_invalidate_area(const lv_obj_t *obj, const lv_area_t *area)
{
    lv_disp_t *disp = nullptr;
    if (!obj_on_shown_screen(obj, &disp))
        return;
    lv_area_t a;
    // Coordinates grown by the extra draw size, so drawing outside the object's box counts as part
    // of it.
    lv_area_t ext = area_grow(obj->coords, obj_ext_draw_size(obj));
    if (!area_intersect(&a, area, &ext))
        return;
    a = clip_to_ancestors(obj, a);
    if (a.x1 > a.x2 || a.y1 > a.y2)
        return;
    refr_invalidate_area(disp, &a);
}

void lv_obj_invalidate(const lv_obj_t *obj)
{
    if (obj == nullptr)
        return;
    lv_area_t ext = area_grow(obj->coords, obj_ext_draw_size(obj));
    lv_obj_invalidate_area(obj, &ext);
}

bool lv_obj_is_visible(const lv_obj_t *obj)
{
    lv_disp_t *disp = nullptr;
    if (!obj_on_shown_screen(obj, &disp))
        return false;
    lv_area_t a = clip_to_ancestors(obj, obj->coords);
    // Only clipping by ancestors is checked; an object covered by siblings still counts as
    // visible.
    return a.x1 <= a.x2 && a.y1 <= a.y2;
}
