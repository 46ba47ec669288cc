#pragma once
// The timing that an H.264 stream's sequence parameter sets carry (VUI
// num_units_in_tick and time_scale), set after x264 has written them: x264 writes its
// time base there, which the rate control needs in microseconds, while a player of the
// stream takes the same fields for its frame rate.

#include "mpi_types.h"

#include <vector>

// Rewrites the timing of every sequence parameter set in `access_unit` (Annex B, the
// parameter sets ahead of its first slice) to say `num` / `den` frames a second. False
// when a parameter set has no timing or cannot be read; that one is left as it was.
bool h264_set_frame_rate(std::vector<RK_U8> *access_unit, RK_U32 num, RK_U32 den);
