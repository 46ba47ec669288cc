#pragma once
// Test interface of the stand-in's encoder: everything a channel keeps, what it did
// with its pictures, and the calls it took. Faults are armed through fault_inject.h
// with the operation's name.

#include "mpi_venc.h"

#include <string>
#include <vector>

// Every attribute, parameter and strategy of one channel, as last set.
struct VencSettings {
    VENC_CHN_ATTR_S attr{};
    VENC_CHN_PARAM_S param{};
    ROTATION_E rotation = ROTATION_0;
    RK_BOOL motion_deblur = RK_FALSE;
    VENC_CHN_REF_BUF_SHARE_S ref_buf_share{};
    VENC_H264_TRANS_S h264_trans{};
    VENC_H265_TRANS_S h265_trans{};
    VENC_H264_VUI_S h264_vui{};
    VENC_H265_VUI_S h265_vui{};
    VENC_JPEG_PARAM_S jpeg{};
    VENC_MJPEG_PARAM_S mjpeg{};
    VENC_ROI_ATTR_S roi[VENC_MAX_ROI_NUM]{};
    VENC_SUPERFRAME_CFG_S super_frame{};
    VENC_INTRA_REFRESH_S intra_refresh{};
    VENC_HIERARCHICAL_QP_S hier_qp{};
    VENC_FRAMELOST_S frame_lost{};
};

// What happened to the pictures that reached a channel.
struct VencCounters {
    RK_U32 received = 0;         // taken in while receiving (after frame-rate control)
    RK_U32 rate_dropped = 0;     // left out by the frame-rate control
    RK_U32 buffer_dropped = 0;   // dropped because every stream buffer was taken
    RK_U32 encoded = 0;          // packets made
    RK_U32 oversize_dropped = 0; // packets larger than a stream buffer, and those after
                                 // them up to the next IDR picture, dropped
    RK_U32 encoder_opens = 0;    // times the codec was (re)started
};

// False when channel `chn` does not exist.
bool mpi_test_venc_settings(VENC_CHN chn, VencSettings *settings);
bool mpi_test_venc_counters(VENC_CHN chn, VencCounters *counters);

// The encoder calls that succeeded on channel `chn` since it was created, by name in
// order ("RK_MPI_VENC_CreateChn", ...); empty for a channel that does not exist.
std::vector<std::string> mpi_test_venc_calls(VENC_CHN chn);

// Whether channel `chn` is receiving pictures now.
bool mpi_test_venc_receiving(VENC_CHN chn);
