#pragma once
// Types that every family of the camera engine's API shares.
//
// Contexts are opaque handles. A camera-group context may be passed wherever an
// attribute operation takes a system context (cast to rk_aiq_sys_ctx_t *): the
// attribute then belongs to the group. Every operation is thread-safe; a handle
// stays invalid for good once it has been released.

#include <stdbool.h>
#include <stdint.h>

// An operation's status: 0 for success, negative for failure. An int rather than
// an enum, since callers combine statuses and tests make calls fail with any code.
typedef int XCamReturn;
enum {
    XCAM_RETURN_NO_ERROR = 0,
    XCAM_RETURN_ERROR_FAILED = -1,
    XCAM_RETURN_ERROR_PARAM = -2,      // null or unknown context, value out of range
    XCAM_RETURN_ERROR_ORDER = -4,      // a life-cycle step out of order
    XCAM_RETURN_ERROR_OUTOFRANGE = -5, // no such camera index
};

typedef struct rk_aiq_sys_ctx_s rk_aiq_sys_ctx_t;
typedef struct rk_aiq_camgroup_ctx_s rk_aiq_camgroup_ctx_t;

typedef enum {
    RK_AIQ_WORKING_MODE_NORMAL = 0,
    RK_AIQ_WORKING_MODE_ISP_HDR2 = 0x10,
    RK_AIQ_WORKING_MODE_ISP_HDR3 = 0x20,
} rk_aiq_working_mode_t;

// How an attribute write takes effect: with the next frame (sync) or later.
typedef enum {
    RK_AIQ_UAPI_MODE_DEFAULT = 0,
    RK_AIQ_UAPI_MODE_SYNC = 1,
    RK_AIQ_UAPI_MODE_ASYNC = 2,
} rk_aiq_uapi_mode_sync_e;

// The synchronisation block that heads many attribute records.
typedef struct {
    rk_aiq_uapi_mode_sync_e sync_mode;
    bool done;
} rk_aiq_uapi_sync_t;

typedef enum {
    RK_AIQ_OP_MODE_AUTO = 1,
    RK_AIQ_OP_MODE_MANUAL = 2,
} rk_aiq_op_mode_t;
