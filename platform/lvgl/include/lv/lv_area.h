/*
 * Defines LVGL's coordinate, point and area types, the alignment codes, and the encoding of
 * special coordinates. Bits 29–30 of a coordinate tag its kind: 0 or 3 is a plain pixel (positive
 * or negative), and 1 marks a special value such as a percentage or content size. Areas keep
 * inclusive corners, so the width and height helpers add one.
 */
#ifndef LV_AREA_H
#define LV_AREA_H

#include "lv_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t lv_coord_t;

typedef struct {
    lv_coord_t x;
    lv_coord_t y;
} lv_point_t;

/* Corners are inclusive: a 1x1 area has x1 == x2 and y1 == y2. */
typedef struct {
    lv_coord_t x1;
    lv_coord_t y1;
    lv_coord_t x2;
    lv_coord_t y2;
} lv_area_t;

enum {
    LV_ALIGN_DEFAULT = 0,
    LV_ALIGN_TOP_LEFT,
    LV_ALIGN_TOP_MID,
    LV_ALIGN_TOP_RIGHT,
    LV_ALIGN_BOTTOM_LEFT,
    LV_ALIGN_BOTTOM_MID,
    LV_ALIGN_BOTTOM_RIGHT,
    LV_ALIGN_LEFT_MID,
    LV_ALIGN_RIGHT_MID,
    LV_ALIGN_CENTER,

    LV_ALIGN_OUT_TOP_LEFT,
    LV_ALIGN_OUT_TOP_MID,
    LV_ALIGN_OUT_TOP_RIGHT,
    LV_ALIGN_OUT_BOTTOM_LEFT,
    LV_ALIGN_OUT_BOTTOM_MID,
    LV_ALIGN_OUT_BOTTOM_RIGHT,
    LV_ALIGN_OUT_LEFT_TOP,
    LV_ALIGN_OUT_LEFT_MID,
    LV_ALIGN_OUT_LEFT_BOTTOM,
    LV_ALIGN_OUT_RIGHT_TOP,
    LV_ALIGN_OUT_RIGHT_MID,
    LV_ALIGN_OUT_RIGHT_BOTTOM,
};
/* The alignment enum's values, 0 to 22, fit in one byte. */
typedef uint8_t lv_align_t;

/* Special coordinate values: sizes that follow the content or the parent. */
#define _LV_COORD_TYPE_SHIFT (29U)
#define _LV_COORD_TYPE_MASK (3 << _LV_COORD_TYPE_SHIFT)
#define _LV_COORD_TYPE(x) ((x)&_LV_COORD_TYPE_MASK)
#define _LV_COORD_PLAIN(x) ((x) & ~_LV_COORD_TYPE_MASK)
#define _LV_COORD_TYPE_PX (0 << _LV_COORD_TYPE_SHIFT)
#define _LV_COORD_TYPE_SPEC (1 << _LV_COORD_TYPE_SHIFT)
/* A negative pixel down to LV_COORD_MIN has bits 29–31 all set in two's complement, so its tag
   reads 3 rather than 0. */
#define _LV_COORD_TYPE_PX_NEG (3 << _LV_COORD_TYPE_SHIFT)
#define LV_COORD_IS_PX(x)                                                                          \
    (_LV_COORD_TYPE(x) == _LV_COORD_TYPE_PX || _LV_COORD_TYPE(x) == _LV_COORD_TYPE_PX_NEG)
#define LV_COORD_IS_SPEC(x) (_LV_COORD_TYPE(x) == _LV_COORD_TYPE_SPEC)
#define LV_COORD_SET_SPEC(x) ((x) | _LV_COORD_TYPE_SPEC)
/* 2^29 − 1 = 536870911 is the largest plain value. The minimum is its negation, so plain pixels
   never collide with the special tag. */
#define LV_COORD_MAX ((1 << _LV_COORD_TYPE_SHIFT) - 1)
#define LV_COORD_MIN (-LV_COORD_MAX)

/* A negative percent is stored as 1000 minus it. For example, LV_PCT(-20) stores 1020, which
   LV_COORD_GET_PCT turns back into 1000 − 1020 = −20. */
#define LV_PCT(x) (x < 0 ? LV_COORD_SET_SPEC(1000 - (x)) : LV_COORD_SET_SPEC(x))
/* Only plain parts up to 2000 count as percentages, so LV_SIZE_CONTENT, at 2001, is special but
   not a percent. */
#define LV_COORD_IS_PCT(x) ((LV_COORD_IS_SPEC(x) && _LV_COORD_PLAIN(x) <= 2000))
#define LV_COORD_GET_PCT(x)                                                                        \
    (_LV_COORD_PLAIN(x) > 1000 ? 1000 - _LV_COORD_PLAIN(x) : _LV_COORD_PLAIN(x))
#define LV_SIZE_CONTENT LV_COORD_SET_SPEC(2001)

static inline lv_coord_t lv_area_get_width(const lv_area_t *area_p)
{
    /* Inclusive corners: x1 = 10 and x2 = 19 give a width of 10. */
    return (lv_coord_t)(area_p->x2 - area_p->x1 + 1);
}

static inline lv_coord_t lv_area_get_height(const lv_area_t *area_p)
{
    return (lv_coord_t)(area_p->y2 - area_p->y1 + 1);
}

static inline void lv_area_set(lv_area_t *area_p, lv_coord_t x1, lv_coord_t y1, lv_coord_t x2,
                               lv_coord_t y2)
{
    area_p->x1 = x1;
    area_p->y1 = y1;
    area_p->x2 = x2;
    area_p->y2 = y2;
}

static inline void lv_area_copy(lv_area_t *dest, const lv_area_t *src)
{
    *dest = *src;
}

#ifdef __cplusplus
}
#endif

#endif
