/* Local style properties, set per object for a part and state. */
#ifndef LV_STYLE_H
#define LV_STYLE_H

#include "lv_obj.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A part or-ed with a state, e.g. LV_PART_MAIN | LV_STATE_PRESSED. */
typedef uint32_t lv_style_selector_t;

/* A selector packs a part in bits 16 to 19 with a state in the low 16 bits: LV_PART_INDICATOR |
   LV_STATE_CHECKED is 0x020001, and 0 means the main part in the default state. */
void lv_obj_set_style_bg_color(struct _lv_obj_t *obj, lv_color_t value,
                               lv_style_selector_t selector);
/* LV_OPA_TRANSP makes the background invisible and LV_OPA_COVER draws it fully; values between
   blend it with what lies under it. */
void lv_obj_set_style_bg_opa(struct _lv_obj_t *obj, lv_opa_t value, lv_style_selector_t selector);
void lv_obj_set_style_border_color(struct _lv_obj_t *obj, lv_color_t value,
                                   lv_style_selector_t selector);
void lv_obj_set_style_border_opa(struct _lv_obj_t *obj, lv_opa_t value,
                                 lv_style_selector_t selector);
/* Widths are pixels; LV_DPX scales them with the display's dpi, e.g. LV_DPX(2) at 130 dpi is (130
   * 2 + 80) / 160 = 2. */
void lv_obj_set_style_border_width(struct _lv_obj_t *obj, lv_coord_t value,
                                   lv_style_selector_t selector);
void lv_obj_set_style_outline_color(struct _lv_obj_t *obj, lv_color_t value,
                                    lv_style_selector_t selector);
void lv_obj_set_style_outline_opa(struct _lv_obj_t *obj, lv_opa_t value,
                                  lv_style_selector_t selector);
void lv_obj_set_style_outline_width(struct _lv_obj_t *obj, lv_coord_t value,
                                    lv_style_selector_t selector);
void lv_obj_set_style_outline_pad(struct _lv_obj_t *obj, lv_coord_t value,
                                  lv_style_selector_t selector);
/* LV_RADIUS_CIRCLE (0x7FFF) rounds the corners as far as the object's size allows. */
void lv_obj_set_style_radius(struct _lv_obj_t *obj, lv_coord_t value, lv_style_selector_t selector);
void lv_obj_set_style_text_color(struct _lv_obj_t *obj, lv_color_t value,
                                 lv_style_selector_t selector);
void lv_obj_set_style_text_opa(struct _lv_obj_t *obj, lv_opa_t value, lv_style_selector_t selector);
/* Padding shrinks the content area that children's positions are measured from. */
void lv_obj_set_style_pad_left(struct _lv_obj_t *obj, lv_coord_t value,
                               lv_style_selector_t selector);
void lv_obj_set_style_pad_right(struct _lv_obj_t *obj, lv_coord_t value,
                                lv_style_selector_t selector);
void lv_obj_set_style_pad_top(struct _lv_obj_t *obj, lv_coord_t value,
                              lv_style_selector_t selector);
void lv_obj_set_style_pad_bottom(struct _lv_obj_t *obj, lv_coord_t value,
                                 lv_style_selector_t selector);

/* Sets left and right as two properties under one selector, so a later left-only call changes just
   one side. */
static inline void lv_obj_set_style_pad_hor(struct _lv_obj_t *obj, lv_coord_t value,
                                            lv_style_selector_t selector)
{
    lv_obj_set_style_pad_left(obj, value, selector);
    lv_obj_set_style_pad_right(obj, value, selector);
}

static inline void lv_obj_set_style_pad_ver(struct _lv_obj_t *obj, lv_coord_t value,
                                            lv_style_selector_t selector)
{
    lv_obj_set_style_pad_top(obj, value, selector);
    lv_obj_set_style_pad_bottom(obj, value, selector);
}

/* Makes four calls through pad_hor and pad_ver; e.g. 10 with selector 0 on a 100-pixel-wide object
   with a 2-pixel border leaves a content width of 100 - 20 - 4 = 76. */
static inline void lv_obj_set_style_pad_all(struct _lv_obj_t *obj, lv_coord_t value,
                                            lv_style_selector_t selector)
{
    lv_obj_set_style_pad_hor(obj, value, selector);
    lv_obj_set_style_pad_ver(obj, value, selector);
}

/* The value in effect for the part in the object's current state. */
lv_color_t lv_obj_get_style_bg_color(const struct _lv_obj_t *obj, uint32_t part);
/* part is a bare LV_PART_* value; the state used in the lookup comes from the object itself. */
lv_opa_t lv_obj_get_style_bg_opa(const struct _lv_obj_t *obj, uint32_t part);
lv_color_t lv_obj_get_style_border_color(const struct _lv_obj_t *obj, uint32_t part);
lv_coord_t lv_obj_get_style_border_width(const struct _lv_obj_t *obj, uint32_t part);
lv_color_t lv_obj_get_style_outline_color(const struct _lv_obj_t *obj, uint32_t part);
lv_coord_t lv_obj_get_style_outline_width(const struct _lv_obj_t *obj, uint32_t part);
lv_coord_t lv_obj_get_style_radius(const struct _lv_obj_t *obj, uint32_t part);
lv_color_t lv_obj_get_style_text_color(const struct _lv_obj_t *obj, uint32_t part);
lv_coord_t lv_obj_get_style_pad_left(const struct _lv_obj_t *obj, uint32_t part);
lv_coord_t lv_obj_get_style_pad_top(const struct _lv_obj_t *obj, uint32_t part);

#ifdef __cplusplus
}
#endif

#endif
