#pragma once
// A processing group's input pictures: the check of a frame handed to the group, and
// the group's own copy of it.

#include "mpi_vpss.h"
#include "vpss_picture.h"

#include <vector>

// Why `frame` cannot enter a group with `grp`, or RK_SUCCESS with its picture in *view
// (valid while the frame's block is).
RK_S32 vpss_input_check(const VIDEO_FRAME_S &frame, const VPSS_GRP_ATTR_S &grp, Nv12View *view);

// A copy of one input picture, rows back to back, with the frame's number and time.
struct VpssInput {
    std::vector<RK_U8> nv12;
    int width = 0;
    int height = 0;
    RK_U32 seq = 0;
    RK_U64 pts = 0;

    // Copies `picture`, the checked picture of `frame`.
    void assign(const Nv12View &picture, const VIDEO_FRAME_S &frame);
    Nv12View view() const;
};
