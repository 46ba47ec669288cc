#pragma once
// Frame-rate control of a processing group and of each of its channels: of every
// `src` pictures, `dst` go through, spread evenly, the first one included.

#include "mpi_types.h"

#include <cstdint>

// Whether a group or channel can keep `rate`: each side -1, 0 (no control) or
// positive, and never more out than in.
inline bool vpss_rate_valid(const FRAME_RATE_CTRL_S &rate)
{
    const RK_S32 src = rate.s32SrcFrameRate, dst = rate.s32DstFrameRate;
    if (src < -1 || dst < -1)
        return false;
    return src <= 0 || dst <= 0 || dst <= src;
}

class VpssRateGate {
  public:
    VpssRateGate() = default;
    explicit VpssRateGate(const FRAME_RATE_CTRL_S &rate)
        : src_(rate.s32SrcFrameRate), dst_(rate.s32DstFrameRate), credit_(int64_t{src_} - dst_)
    {}

    // Whether the next picture goes through.
    bool pass()
    {
        if (src_ <= 0 || dst_ <= 0 || dst_ >= src_)
            return true;
        credit_ += dst_;
        if (credit_ < src_)
            return false;
        credit_ -= src_;
        return true;
    }

  private:
    RK_S32 src_ = -1;
    RK_S32 dst_ = -1;
    // What the pictures so far have earned, in 1/src_ of a picture. Before a picture
    // goes through it reaches src_ + dst_ - 1: more than 32 bits hold for the largest
    // rates that vpss_rate_valid lets through.
    int64_t credit_ = 0;
};
