#pragma once
// Video-output state shared by the device, layer and channel sources.

#include "display_file_writer.h"
#include "mpi_errno.h"
#include "mpi_vo.h"

#include <memory>
#include <mutex>

struct VoDeviceState {
    bool attr_set = false;
    VO_PUB_ATTR_S attr{};
    bool enabled = false;
};

struct VoChannelState {
    bool enabled = false;
    bool attr_set = false;
    VO_CHN_ATTR_S attr{};
};

struct VoLayerState {
    RK_U32 disp_buf_len = 3;
    bool bound = false;
    VO_DEV dev = 0;
    bool attr_set = false;
    VO_VIDEO_LAYER_ATTR_S attr{};
    VO_SPLICE_MODE_E splice = VO_SPLICE_MODE_GPU;
    VO_CSC_S csc{};
    bool enabled = false;
    VoChannelState chns[VO_MAX_CHN_NUM];
    RK_U64 frames_shown = 0;                    // since the layer was enabled
    std::unique_ptr<DisplayFileWriter> display; // while enabled, when PANEL_DISPLAY_FILE names one
};

struct VoState {
    VoDeviceState dev;
    VoLayerState layer;
};

// Guards vo_state_locked(). Never held while a sender waits for the panel.
std::mutex &vo_mutex();
VoState &vo_state_locked();

constexpr RK_S32 vo_err(RK_S32 err)
{
    return RK_ERR_MAKE(RK_ID_VO, err);
}

// The common entry of the VO operations: fault, framework state; registers the
// output's shutdown with RK_MPI_SYS_Exit.
bool vo_refused(const char *op, RK_S32 *code);

// Checks a layer id.
bool vo_layer_valid(VO_LAYER layer);
