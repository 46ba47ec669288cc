// Rendering into a draw buffer: the target, pixel blending and the shapes.
#ifndef LV_DRAW_H
#define LV_DRAW_H

#include "lv_internal.h"

// Where drawing goes: `buf` holds `buf_area` row by row (stride = its width);
// nothing outside `clip` (always inside buf_area) is touched.
struct DrawCtx {
    lv_color_t *buf;
    lv_area_t buf_area;
    lv_area_t clip;
};

bool area_intersect(lv_area_t *res, const lv_area_t *a, const lv_area_t *b);
bool area_is_in(const lv_area_t *in, const lv_area_t *holder);
bool area_is_on(const lv_area_t *a, const lv_area_t *b);
uint32_t area_size(const lv_area_t *a);
lv_area_t area_grow(const lv_area_t &a, lv_coord_t by);
// `a` without `hole`: up to four areas (above, below, left, right of it) into out.
int area_subtract(const lv_area_t &a, const lv_area_t &hole, lv_area_t out[4]);

inline uint32_t *draw_px(const DrawCtx &ctx, lv_coord_t x, lv_coord_t y)
{
    lv_coord_t stride = lv_area_get_width(&ctx.buf_area);
    size_t index = static_cast<size_t>(y - ctx.buf_area.y1) * static_cast<size_t>(stride) +
                   static_cast<size_t>(x - ctx.buf_area.x1);
    return &ctx.buf[index].full;
}

// Pixel blending, straight alpha. `a` is the coverage times opacity of the
// source colour: a pixel of the draw buffer that is (nearly) transparent takes
// the source colour with alpha `a`, an opaque one mixes to an opaque colour, a
// partly transparent one combines both alphas. A nearly zero `a` leaves it.
uint32_t px_blend(uint32_t dst, uint32_t src, uint32_t a);

// n pixels from p: colour `color` at opacity `opa`, each scaled by mask[i]
// when a mask is given. Without a mask an opaque span takes the colour word
// itself, alpha byte included: an opaque fill with colour 0 leaves fully
// transparent pixels.
void blend_span(uint32_t *p, lv_coord_t n, lv_color_t color, lv_opa_t opa, const uint8_t *mask);

// A filled rounded rectangle with anti-aliased corners, optionally with a
// rounded hole (borders and outlines are rings).
struct RoundRect {
    lv_area_t area;
    lv_coord_t radius;
};
void draw_round_shape(const DrawCtx &ctx, const RoundRect &outer, const RoundRect *hole,
                      lv_color_t color, lv_opa_t opa);
// Whether `area` lies wholly inside the rounded rectangle (corners included).
bool round_rect_contains(const RoundRect &rr, const lv_area_t *area);
lv_coord_t radius_clamp(const lv_area_t &a, lv_coord_t r);

// Shadow, background, border and outline of an object's part over `coords`,
// styled by the part's properties in the object's current state.
void draw_part_rect(const DrawCtx &ctx, const lv_obj_t *obj, uint32_t part,
                    const lv_area_t &coords);
void draw_part_shadow(const DrawCtx &ctx, const lv_obj_t *obj, uint32_t part,
                      const lv_area_t &coords);
// How far the part's shadow reaches beyond its body.
lv_coord_t shadow_ext_size(const lv_obj_t *obj, uint32_t part);

// An image at (x, y); true-colour images are opaque, true-colour-alpha ones
// blend by their alpha.
void draw_image(const DrawCtx &ctx, lv_coord_t x, lv_coord_t y, const lv_img_dsc_t *img);

// Text in the UI font: its size (lines of '\n'-separated text) and drawing
// with the top-left corner of the first line at (x, y).
void text_size(const char *txt, lv_point_t *size);
void draw_text(const DrawCtx &ctx, lv_coord_t x, lv_coord_t y, const char *txt, lv_color_t color,
               lv_opa_t opa);

// Draws an object and everything inside it (clipped to the object).
void draw_obj_tree(const DrawCtx &ctx, lv_obj_t *obj);

// The base object's hooks, shared by widgets built on it.
void obj_draw_main(lv_obj_t *obj, const DrawCtx &ctx);
bool obj_covers_main(const lv_obj_t *obj, const lv_area_t *area);

#endif
