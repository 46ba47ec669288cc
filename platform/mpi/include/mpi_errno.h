#pragma once
// Error codes of the media framework stand-in.
//
// A code is 32 bits: top byte 0xA0, then the module id, then 0x80, then the error
// number. Callers print them in hex and compare them whole.

#include "mpi_types.h"

#define RK_ERR_APPID 0xA0000000u
#define RK_ERR_MAKE(module, err)                                                           \
    ((RK_S32)(RK_ERR_APPID | ((RK_U32)(module) << 16) | 0x8000u | (RK_U32)(err)))

// Error numbers.
#define RK_ERR_INVALID_DEVID 1
#define RK_ERR_INVALID_CHNID 2
#define RK_ERR_ILLEGAL_PARAM 3
#define RK_ERR_EXIST 4
#define RK_ERR_UNEXIST 5
#define RK_ERR_NULL_PTR 6
#define RK_ERR_NOT_CONFIG 7
#define RK_ERR_NOT_SUPPORT 8
#define RK_ERR_NOT_PERM 9
#define RK_ERR_NOMEM 12
#define RK_ERR_NOBUF 13
#define RK_ERR_BUF_EMPTY 14
#define RK_ERR_BUF_FULL 15
#define RK_ERR_NOTREADY 16
#define RK_ERR_BADADDR 17
#define RK_ERR_BUSY 18
#define RK_ERR_TIMEOUT 19

// Codes of the core modules.
#define RK_ERR_SYS_NOTREADY RK_ERR_MAKE(RK_ID_SYS, RK_ERR_NOTREADY)
#define RK_ERR_SYS_NULL_PTR RK_ERR_MAKE(RK_ID_SYS, RK_ERR_NULL_PTR)
#define RK_ERR_SYS_ILLEGAL_PARAM RK_ERR_MAKE(RK_ID_SYS, RK_ERR_ILLEGAL_PARAM)
#define RK_ERR_SYS_NOT_SUPPORT RK_ERR_MAKE(RK_ID_SYS, RK_ERR_NOT_SUPPORT)
#define RK_ERR_SYS_NOMEM RK_ERR_MAKE(RK_ID_SYS, RK_ERR_NOMEM)
#define RK_ERR_SYS_EXIST RK_ERR_MAKE(RK_ID_SYS, RK_ERR_EXIST)
#define RK_ERR_SYS_UNEXIST RK_ERR_MAKE(RK_ID_SYS, RK_ERR_UNEXIST)
#define RK_ERR_MB_UNEXIST RK_ERR_MAKE(RK_ID_MB, RK_ERR_UNEXIST)
#define RK_ERR_MB_NOTREADY RK_ERR_MAKE(RK_ID_MB, RK_ERR_NOTREADY)
#define RK_ERR_MB_ILLEGAL_PARAM RK_ERR_MAKE(RK_ID_MB, RK_ERR_ILLEGAL_PARAM)
