/* Widgets: button, label, image, switch. Their look comes from the default theme. */
#ifndef LV_WIDGETS_H
#define LV_WIDGETS_H

#include "lv_obj.h"

#ifdef __cplusplus
extern "C" {
#endif

extern const lv_obj_class_t lv_btn_class;
extern const lv_obj_class_t lv_label_class;
extern const lv_obj_class_t lv_img_class;
extern const lv_obj_class_t lv_switch_class;

lv_obj_t *lv_btn_create(lv_obj_t *parent);

/* Label: sized to its text unless given a size; text in Montserrat 16. */
lv_obj_t *lv_label_create(lv_obj_t *parent);
void lv_label_set_text(lv_obj_t *obj, const char *text);
void lv_label_set_text_fmt(lv_obj_t *obj, const char *fmt, ...)
    __attribute__((format(printf, 2, 3)));
/* The text is not copied: it must outlive the label. */
void lv_label_set_text_static(lv_obj_t *obj, const char *text);
char *lv_label_get_text(const lv_obj_t *obj);

/* Image header: the first bytes of an image descriptor. */
typedef struct {
    uint32_t cf : 5;          /* lv_img_cf_t */
    uint32_t always_zero : 3; /* tells a descriptor from a path or a symbol */
    uint32_t reserved : 2;
    uint32_t w : 11;
    uint32_t h : 11;
} lv_img_header_t;

typedef struct {
    lv_img_header_t header;
    uint32_t data_size;
    const uint8_t *data;
} lv_img_dsc_t;

enum {
    LV_IMG_CF_UNKNOWN = 0,
    LV_IMG_CF_RAW,
    LV_IMG_CF_RAW_ALPHA,
    LV_IMG_CF_RAW_CHROMA_KEYED,
    LV_IMG_CF_TRUE_COLOR,       /* B, G, R, X bytes; drawn opaque */
    LV_IMG_CF_TRUE_COLOR_ALPHA, /* B, G, R, A bytes; blended by A */
    LV_IMG_CF_TRUE_COLOR_CHROMA_KEYED,
    LV_IMG_CF_INDEXED_1BIT,
    LV_IMG_CF_INDEXED_2BIT,
    LV_IMG_CF_INDEXED_4BIT,
    LV_IMG_CF_INDEXED_8BIT,
    LV_IMG_CF_ALPHA_1BIT,
    LV_IMG_CF_ALPHA_2BIT,
    LV_IMG_CF_ALPHA_4BIT,
    LV_IMG_CF_ALPHA_8BIT,
};
typedef uint8_t lv_img_cf_t;

typedef enum {
    LV_IMG_SRC_VARIABLE,
    LV_IMG_SRC_FILE,
    LV_IMG_SRC_SYMBOL,
    LV_IMG_SRC_UNKNOWN,
} lv_img_src_t;

/* Image: takes the size of its source. The descriptor is not copied: it and its
 * pixels must outlive the image object (or the next lv_img_set_src). */
lv_obj_t *lv_img_create(lv_obj_t *parent);
void lv_img_set_src(lv_obj_t *obj, const void *src);
const void *lv_img_get_src(lv_obj_t *obj);
lv_img_src_t lv_img_src_get_type(const void *src);

/* Switch: a track with a knob; a click toggles LV_STATE_CHECKED. */
lv_obj_t *lv_switch_create(lv_obj_t *parent);

#ifdef __cplusplus
}
#endif

#endif
