/*
 * Defines a 32-bit colour type whose four channel bytes and whole word share storage, along with
 * opacity steps, palette indices and inline helpers that build and blend colours. Colours come
 * from channel values, a 0xRRGGBB word or a three-digit 0xRGB word, and every constructor sets
 * alpha to 0xFF. lv_color_mix blends channel by channel through LV_UDIV255, and darken and lighten
 * are mixes toward black or white.
 */
#ifndef LV_COLOR_H
#define LV_COLOR_H

#include "lv_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* 32-bit colour: bytes B, G, R, A in memory. */
typedef union {
    /* ch and full overlay the same four bytes; with blue at the lowest address, full reads as
       0xAARRGGBB on a little-endian host, which lv_color_hex and lv_color_to32 rely on. */
    struct {
        uint8_t blue;
        uint8_t green;
        uint8_t red;
        uint8_t alpha;
    } ch;
    uint32_t full;
} lv_color32_t;

typedef lv_color32_t lv_color_t;
typedef uint32_t lv_color_int_t;

/* Opacity, 0 (transparent) to 255 (covering). */
enum {
    LV_OPA_TRANSP = 0,
    LV_OPA_0 = 0,
    /* Each step is n percent of 255 rounded down: 10% is 25.5, stored as 25; 50% is 127.5, stored
       as 127. */
    LV_OPA_10 = 25,
    LV_OPA_20 = 51,
    LV_OPA_30 = 76,
    LV_OPA_40 = 102,
    LV_OPA_50 = 127,
    LV_OPA_60 = 153,
    LV_OPA_70 = 178,
    LV_OPA_80 = 204,
    LV_OPA_90 = 229,
    LV_OPA_100 = 255,
    LV_OPA_COVER = 255,
};
typedef uint8_t lv_opa_t;

#define LV_OPA_MIN 2
#define LV_OPA_MAX 253

#define LV_COLOR_SIZE 32
/* The braces initialise the union's first member, ch, so the arguments go in blue, green, red
   order with alpha 0xff, usable where a constant initialiser is needed. */
#define LV_COLOR_MAKE(r8, g8, b8)                                                                  \
    {                                                                                              \
        {                                                                                          \
            (uint8_t)(b8), (uint8_t)(g8), (uint8_t)(r8), 0xff                                      \
        }                                                                                          \
    }

typedef enum {
    LV_PALETTE_RED,
    LV_PALETTE_PINK,
    LV_PALETTE_PURPLE,
    LV_PALETTE_DEEP_PURPLE,
    LV_PALETTE_INDIGO,
    LV_PALETTE_BLUE,
    LV_PALETTE_LIGHT_BLUE,
    LV_PALETTE_CYAN,
    LV_PALETTE_TEAL,
    LV_PALETTE_GREEN,
    LV_PALETTE_LIGHT_GREEN,
    LV_PALETTE_LIME,
    LV_PALETTE_YELLOW,
    LV_PALETTE_AMBER,
    LV_PALETTE_ORANGE,
    LV_PALETTE_DEEP_ORANGE,
    LV_PALETTE_BROWN,
    LV_PALETTE_BLUE_GREY,
    LV_PALETTE_GREY,
    /* _LV_PALETTE_LAST equals the number of palette entries, 19; LV_PALETTE_NONE lies outside that
       range. */
    _LV_PALETTE_LAST,
    LV_PALETTE_NONE = 0xff,
} lv_palette_t;

static inline lv_color_t lv_color_make(uint8_t r, uint8_t g, uint8_t b)
{
    lv_color_t c;
    c.ch.blue = b;
    c.ch.green = g;
    c.ch.red = r;
    c.ch.alpha = 0xff;
    return c;
}

/* 0xRRGGBB; the alpha byte becomes 0xFF whatever the argument holds there. */
static inline lv_color_t lv_color_hex(uint32_t c)
{
    lv_color_t r;
    r.full = c | 0xFF000000u;
    return r;
}

/* Each nibble of 0xRGB is doubled into a byte: 0xF80 gives red 0xFF, green 0x88, blue 0x00. */
static inline lv_color_t lv_color_hex3(uint32_t c)
{
    return lv_color_make((uint8_t)(((c >> 4) & 0xF0) | ((c >> 8) & 0xF)),
                         (uint8_t)((c & 0xF0) | ((c & 0xF0) >> 4)),
                         (uint8_t)((c & 0xF) | ((c & 0xF) << 4)));
}

static inline uint32_t lv_color_to32(lv_color_t color)
{
    return color.full;
}

static inline lv_color_t lv_color_white(void)
{
    return lv_color_make(0xff, 0xff, 0xff);
}

static inline lv_color_t lv_color_black(void)
{
    return lv_color_make(0x00, 0x00, 0x00);
}

/* x / 255 for x up to 255 * 255, rounded down as 32-bit colour mixing does. */
#define LV_UDIV255(x) (((uint32_t)(x)*0x8081U) >> 0x17)

/* c1 weighted by mix/255, c2 by the rest; the result is opaque. */
static inline lv_color_t lv_color_mix(lv_color_t c1, lv_color_t c2, uint8_t mix)
{
    lv_color_t r;
    /* The two weights add to 255, so each sum stays within 255 * 255, the range LV_UDIV255 covers;
       red 255 over 0 with mix 128 gives 32640, and 32640 * 0x8081 >> 23 is 128. */
    r.ch.red = (uint8_t)LV_UDIV255(c1.ch.red * mix + c2.ch.red * (255 - mix));
    r.ch.green = (uint8_t)LV_UDIV255(c1.ch.green * mix + c2.ch.green * (255 - mix));
    r.ch.blue = (uint8_t)LV_UDIV255(c1.ch.blue * mix + c2.ch.blue * (255 - mix));
    r.ch.alpha = 0xff;
    return r;
}

static inline lv_color_t lv_color_darken(lv_color_t c, lv_opa_t lvl)
{
    /* lvl is the weight of black: 0 keeps c's channels, 255 gives pure black; the result is opaque
       either way. */
    return lv_color_mix(lv_color_black(), c, lvl);
}

static inline lv_color_t lv_color_lighten(lv_color_t c, lv_opa_t lvl)
{
    return lv_color_mix(lv_color_white(), c, lvl);
}

lv_color_t lv_palette_main(lv_palette_t p);
lv_color_t lv_palette_lighten(lv_palette_t p, uint8_t lvl);
lv_color_t lv_palette_darken(lv_palette_t p, uint8_t lvl);

#ifdef __cplusplus
}
#endif

#endif
