#pragma once
// The media context record: the whole state of the media pipeline's channels, in one
// record reached through `ctx`.
//
// `ctx` is null until the first pipe set-up (display path or streaming pipe) allocates
// and zero-fills it; it is never freed. Only the pipe set-up writes `ctx`; the pipe
// set-up and the video-output wrapper read it. The record has no lock: the display
// path fills its sub-records on the main thread before the UI starts, and the
// compositor thread then only reads vo[1] through the output wrapper's accessors.
//
// Index conventions: the display path uses vi[1] (camera-input channel 1) and vo[1];
// the streaming pipe uses vi[0] (channel 0) and venc[0]. A camera id is a device and
// pipe id, never an index into these arrays.

#include "rockit.h"

#include <pthread.h>

// One camera-input channel.
typedef struct {
    RK_S32 dev_id;                // device id = camera id
    RK_S32 pipe_id;               // always equal to dev_id
    RK_S32 chn_id;                // 1 on the display path, 0 on the streaming pipe
    RK_BOOL freeze;               // freeze state applied when the channel starts
    VI_DEV_ATTR_S dev_attr;       // handed to an unconfigured device, all zero
    VI_DEV_BIND_PIPE_S bind_pipe; // stays zero: the set-up binds from a record of its own
    VI_CHN_ATTR_S chn_attr;
    VI_SAVE_FILE_INFO_S save_file; // bCfg non-zero: capture the channel to a file
} VI_CTX_S;

// One encoder channel and its stream thread. thread_quit, thread_done and loop_count
// are shared between the stream thread and the pipe's callers: read and write them
// only with __atomic builtins.
typedef struct {
    RK_S32 chn_id;
    RK_U32 width;
    RK_U32 height;
    RK_U32 vir_width;
    RK_U32 vir_height;
    RK_U32 pix_fmt;
    RK_U32 codec; // 8 H.264, 9 MJPEG, 12 H.265, 15 JPEG
    RK_U32 buf_size;
    RK_U32 buf_cnt;
    RK_U32 bitrate; // kbit/s
    RK_U32 gop;     // 0 means 60
    RK_U32 roi_num;
    RK_U32 qp;
    RK_S32 recv_num; // -1: no limit
    MB_POOL pool;
    RK_BOOL frame_rate_ctrl;
    RK_U32 compress_mode;
    RK_U32 rc_mode;
    RK_U32 gop_mode;
    RK_U32 crop_mode;
    RK_U32 rotation;
    RK_U32 mirror;
    RK_BOOL super_frame;
    RK_BOOL frame_lost;
    RK_BOOL intra_refresh;
    RK_BOOL hier_qp;
    RK_BOOL mjpeg_table;
    RK_BOOL keep_vui;
    pthread_t thread_id;
    RK_S32 thread_quit;
    RK_S32 thread_done;
    void *(*thread_fn)(void *);
    const char *out_dir;
    RK_S32 rtsp;
    RK_S32 loop_count;
} VENC_CTX_S;

// One video-output device, layer and channel with its graphics frame buffer.
typedef struct {
    RK_S32 dev_id;
    RK_S32 layer_id;
    RK_S32 chn_id;
    RK_U32 disp_buf_len;
    VO_PUB_ATTR_S pub_attr;
    VO_VIDEO_LAYER_ATTR_S layer_attr;
    VO_CSC_S csc;
    VO_CHN_ATTR_S chn_attr;
    VIDEO_FRAME_INFO_S frame; // the graphics frame buffer; null block once released
    RK_S32 fd;
} VO_CTX_S;

// One processing group with up to four channels; its driver fills grp_id, chn_num,
// width and height.
typedef struct {
    RK_S32 grp_id;
    RK_U32 chn_num;
    RK_U32 width;
    RK_U32 height;
    VPSS_GRP_ATTR_S grp_attr;
    VPSS_CHN_ATTR_S chn_attr[VPSS_MAX_CHN_NUM];
} VPSS_CTX_S;

typedef struct {
    VI_CTX_S vi[3];
    VENC_CTX_S venc[3];
    VO_CTX_S vo[2];
    VPSS_CTX_S vpss;
} ROCKIT_CTX_S;

#ifdef __cplusplus
extern "C" {
#endif

extern ROCKIT_CTX_S *ctx;

#ifdef __cplusplus
}
#endif
