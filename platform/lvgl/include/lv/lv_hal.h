/* Display and input-device drivers: the records the application fills. */
#ifndef LV_HAL_H
#define LV_HAL_H

#include "lv_conf.h"
#include "lv_area.h"
#include "lv_color.h"
#include "lv_timer.h"

#ifdef __cplusplus
extern "C" {
#endif

struct _lv_obj_t;
struct _lv_disp_t;
struct _lv_disp_drv_t;
struct _lv_indev_t;
struct _lv_indev_drv_t;
struct _lv_group_t;
struct _lv_theme_t;

/* One or two draw buffers that LVGL renders into. */
typedef struct _lv_disp_draw_buf_t {
    void *buf1;
    void *buf2;
    void *buf_act;         /* the buffer being rendered into */
    uint32_t size;         /* in pixels */
    volatile int flushing; /* 1 from flush_cb until lv_disp_flush_ready */
    volatile int flushing_last;
    volatile uint32_t last_area : 1;
    volatile uint32_t last_part : 1;
} lv_disp_draw_buf_t;

typedef enum {
    LV_DISP_ROT_NONE = 0,
    LV_DISP_ROT_90,
    LV_DISP_ROT_180,
    LV_DISP_ROT_270
} lv_disp_rot_t;

typedef struct _lv_disp_drv_t {
    lv_coord_t hor_res;
    lv_coord_t ver_res;
    lv_coord_t physical_hor_res;
    lv_coord_t physical_ver_res;

    lv_disp_draw_buf_t *draw_buf;

    uint32_t full_refresh : 1;  /* redraw the whole screen on every refresh */
    uint32_t sw_rotate : 1;     /* rotate the rendered areas before flushing */
    uint32_t rotated : 2;       /* lv_disp_rot_t */
    uint32_t screen_transp : 1; /* the screen may be transparent: keep alpha */
    uint32_t dpi : 10;

    /* Copies the area's pixels (rows of the area's width, back to back) to the
     * screen, then must call lv_disp_flush_ready. Corners are inclusive. */
    void (*flush_cb)(struct _lv_disp_drv_t *disp_drv, const lv_area_t *area, lv_color_t *color_p);
    void (*rounder_cb)(struct _lv_disp_drv_t *disp_drv, lv_area_t *area);
    void (*monitor_cb)(struct _lv_disp_drv_t *disp_drv, uint32_t time, uint32_t px);
    /* Called while LVGL waits for a flush to finish. */
    void (*wait_cb)(struct _lv_disp_drv_t *disp_drv);

    void *user_data;
} lv_disp_drv_t;

/* A registered display. */
typedef struct _lv_disp_t {
    struct _lv_disp_drv_t *driver;
    lv_timer_t *refr_timer;
    struct _lv_theme_t *theme;
    struct _lv_obj_t **screens;
    struct _lv_obj_t *act_scr;
    struct _lv_obj_t *prev_scr;
    struct _lv_obj_t *top_layer;
    struct _lv_obj_t *sys_layer;
    uint32_t screen_cnt;
    lv_opa_t bg_opa;
    lv_color_t bg_color;
    lv_area_t inv_areas[LV_INV_BUF_SIZE];
    uint8_t inv_area_joined[LV_INV_BUF_SIZE];
    uint16_t inv_p;
    uint32_t last_activity_time;
} lv_disp_t;

typedef enum {
    LV_INDEV_TYPE_NONE,
    LV_INDEV_TYPE_POINTER,
    LV_INDEV_TYPE_KEYPAD,
    LV_INDEV_TYPE_BUTTON,
    LV_INDEV_TYPE_ENCODER,
} lv_indev_type_t;

typedef enum { LV_INDEV_STATE_RELEASED = 0, LV_INDEV_STATE_PRESSED } lv_indev_state_t;

/* What a read callback reports. */
typedef struct {
    lv_point_t point;
    uint32_t key;
    lv_indev_state_t state;
    bool continue_reading; /* read again at once (more data buffered) */
} lv_indev_data_t;

typedef struct _lv_indev_drv_t {
    lv_indev_type_t type;
    void (*read_cb)(struct _lv_indev_drv_t *indev_drv, lv_indev_data_t *data);
    void (*feedback_cb)(struct _lv_indev_drv_t *indev_drv, uint8_t code);
    void *user_data;
    struct _lv_disp_t *disp; /* null at registration: the default display */
    lv_timer_t *read_timer;
    uint16_t long_press_time;
    uint16_t long_press_repeat_time;
} lv_indev_drv_t;

/* Processing state of one input device. */
typedef struct _lv_indev_proc_t {
    lv_indev_state_t state;
    uint8_t long_pr_sent : 1;
    uint8_t reset_query : 1;
    uint8_t disabled : 1;
    uint8_t wait_until_release : 1;
    union {
        struct {
            lv_point_t act_point;
            lv_point_t last_point;
            struct _lv_obj_t *act_obj; /* the pressed object */
            struct _lv_obj_t *last_obj;
            struct _lv_obj_t *last_pressed; /* the object that got focus by a press */
        } pointer;
        struct {
            lv_indev_state_t last_state;
            uint32_t last_key;
        } keypad;
    } types;
    uint32_t pr_timestamp;
    uint32_t longpr_rep_timestamp;
} _lv_indev_proc_t;

typedef struct _lv_indev_t {
    struct _lv_indev_drv_t *driver;
    _lv_indev_proc_t proc;
    struct _lv_group_t *group;
} lv_indev_t;

void lv_disp_draw_buf_init(lv_disp_draw_buf_t *draw_buf, void *buf1, void *buf2,
                           uint32_t size_in_px_cnt);
void lv_disp_drv_init(lv_disp_drv_t *driver);
/* The driver record must outlive the display: LVGL keeps the pointer. */
lv_disp_t *lv_disp_drv_register(lv_disp_drv_t *driver);
void lv_disp_drv_update(lv_disp_t *disp, lv_disp_drv_t *new_drv);
void lv_disp_remove(lv_disp_t *disp);
void lv_disp_set_default(lv_disp_t *disp);
lv_disp_t *lv_disp_get_default(void);
lv_disp_t *lv_disp_get_next(lv_disp_t *disp);
/* Logical resolution: swapped while the display is rotated by 90 or 270. */
lv_coord_t lv_disp_get_hor_res(lv_disp_t *disp);
lv_coord_t lv_disp_get_ver_res(lv_disp_t *disp);
lv_coord_t lv_disp_get_physical_hor_res(lv_disp_t *disp);
lv_coord_t lv_disp_get_physical_ver_res(lv_disp_t *disp);
lv_coord_t lv_disp_get_dpi(const lv_disp_t *disp);
void lv_disp_set_rotation(lv_disp_t *disp, lv_disp_rot_t rotation);
lv_disp_rot_t lv_disp_get_rotation(lv_disp_t *disp);
/* Called by the flush callback (or later, from any thread) when the pixels
 * handed over are copied out and the draw buffer may be reused. */
void lv_disp_flush_ready(lv_disp_drv_t *disp_drv);
bool lv_disp_flush_is_last(lv_disp_drv_t *disp_drv);

void lv_indev_drv_init(struct _lv_indev_drv_t *driver);
/* The driver record must outlive the device: LVGL keeps the pointer. */
lv_indev_t *lv_indev_drv_register(struct _lv_indev_drv_t *driver);
void lv_indev_drv_update(lv_indev_t *indev, struct _lv_indev_drv_t *new_drv);
void lv_indev_delete(lv_indev_t *indev);
lv_indev_t *lv_indev_get_next(lv_indev_t *indev);

#ifdef __cplusplus
}
#endif

#endif
