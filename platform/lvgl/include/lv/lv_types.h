#ifndef LV_TYPES_H
#define LV_TYPES_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Result of functions that may delete the object they act on. */
enum {
    LV_RES_INV = 0, /* the object was deleted (or the step is invalid) */
    LV_RES_OK,      /* the object is still valid */
};
typedef uint8_t lv_res_t;

typedef uintptr_t lv_uintptr_t;

#define LV_UNUSED(x) ((void)x)

#ifdef __cplusplus
}
#endif

#endif
