#pragma once
// Internal to the ISP module: what every property file shares. Plain data, no
// locks: the module's caller serialises all calls (see isp.h).

#include "isp.h"
#include "rk_param.h"
#include "rkaiq.h"
#include "rockit.h"

#include <cstdint>

// Keys read or written by more than one file.
#define ISP_KEY_FPS "isp.%d.adjustment:fps"
#define ISP_KEY_HDR "isp.%d.blc:hdr"

// ---- Context slots (isp_context.cpp) ---------------------------------------------
bool isp_cam_in_range(int cam_id);
// The mode flag: 0 single-camera mode, 1 group mode. Switching it leaves both
// slot tables as they are.
int isp_group_mode();
void isp_set_group_mode(int group_mode);
// One slot of either table, whatever the mode; null outside 0..7.
rk_aiq_sys_ctx_t *isp_aiq_slot(int cam_id);
void isp_set_aiq_slot(int cam_id, rk_aiq_sys_ctx_t *ctx);
rk_aiq_camgroup_ctx_t *isp_group_slot(int group_id);
void isp_set_group_slot(int group_id, rk_aiq_camgroup_ctx_t *ctx);
// The camera-slot guard on one table (group or not), whatever the mode: 0 when
// the slot holds a context, else the table's refusal logged for the caller
// `func` at `line`, and -1. isp_check_cam_ctx applies it to the current mode.
int isp_check_slot(bool group, int cam_id, const char *func, int line);

// ---- Store keys and values (isp_store.cpp) -------------------------------------------
#define ISP_KEY_SIZE 128

struct isp_key {
    char text[ISP_KEY_SIZE];
};

// `key_format` (one %d) filled with `cam_id`, in a zeroed buffer, at most 127 bytes
// written including the terminator.
isp_key isp_format_key(const char *key_format, int cam_id);

// The getter pattern: guard, then the stored value or the default (-1 for an
// int, `fallback` for a text) through `value`; 0, or -1 from the guard with
// `value` untouched.
int isp_get_int(int cam_id, const char *key_format, int *value);
int isp_get_string(int cam_id, const char *key_format, const char **value,
                   const char *fallback = nullptr);

// Store a setter's value, the store's result unread (the setter's result is the
// engine's status).
void isp_store_int(int cam_id, const char *key_format, int value);
void isp_store_string(int cam_id, const char *key_format, const char *value);

// ---- Engine attributes (isp_adjustment.cpp) ---------------------------------------------
// Percentage to an engine byte: value x 2.55 in double, truncated to unsigned
// 32 bits (negative gives 0, overflow the largest value), low 8 bits kept. So
// 100 gives 254 and 101 gives 1.
uint8_t isp_percent_to_byte(int percent);

// Reads an engine attribute into a zeroed record, lets `change` edit it and
// writes it back with `write(ctx, record)`. A failed read writes nothing, since
// the record's content is then unknown, and its status is the result; else the
// write's status is.
template <typename Attr, typename Write, typename Change>
int isp_update_attr(rk_aiq_sys_ctx_t *ctx, XCamReturn (*read)(const rk_aiq_sys_ctx_t *, Attr *),
                    Write write, Change change)
{
    Attr attr{};
    int status = read(ctx, &attr);
    if (status != XCAM_RETURN_NO_ERROR)
        return status;
    change(attr);
    return write(ctx, attr);
}
