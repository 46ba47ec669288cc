#pragma once
// The media framework's logger.
//
// RK_LOG prints one line on standard output when `level` is at most the current
// level of the module "cmpi". That level comes from the level file
// "/tmp/rt_log_level" when it holds a valid value, else from the environment
// variable rt_log_level, else 4. The level file holds one decimal number 0..6,
// optionally surrounded by blanks and line ends; anything else is ignored. The file
// (looked up under PANEL_SYSROOT like every board path) is read again at most once
// a second, so a level can be changed while the program runs.
//
// Levels: 0 none, 1 fatal, 2 error, 3 warning, 4 information, 5 debug, 6 verbose.
// Thread-safe: each call writes its whole line at once.

#include "mpi_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// `module` is the caller's module word; `func` and `line` name the calling site.
void RK_LOG(RK_S32 level, RK_U32 module, const char *fmt, const char *func, RK_U32 line, ...)
    __attribute__((format(printf, 3, 6)));

#ifdef __cplusplus
}
#endif

#define RK_LOG_MODULE_WORD 0x18181800u

#define RK_LOG_LEVEL_ERROR 2
#define RK_LOG_LEVEL_WARN 3
#define RK_LOG_LEVEL_INFO 4
#define RK_LOG_LEVEL_DEBUG 5

// The colour that each level's text carries on the console.
#define RK_LOGE(fmt, ...)                                                                          \
    RK_LOG(RK_LOG_LEVEL_ERROR, RK_LOG_MODULE_WORD, "\33[31m\33[1m" fmt "\33[0m", __FUNCTION__,     \
           __LINE__, ##__VA_ARGS__)
#define RK_LOGW(fmt, ...)                                                                          \
    RK_LOG(RK_LOG_LEVEL_WARN, RK_LOG_MODULE_WORD, "\33[33m\33[1m" fmt "\33[0m", __FUNCTION__,      \
           __LINE__, ##__VA_ARGS__)
#define RK_LOGI(fmt, ...)                                                                          \
    RK_LOG(RK_LOG_LEVEL_INFO, RK_LOG_MODULE_WORD, "\33[32m\33[1m" fmt "\33[0m", __FUNCTION__,      \
           __LINE__, ##__VA_ARGS__)
#define RK_LOGD(fmt, ...)                                                                          \
    RK_LOG(RK_LOG_LEVEL_DEBUG, RK_LOG_MODULE_WORD, fmt, __FUNCTION__, __LINE__, ##__VA_ARGS__)
