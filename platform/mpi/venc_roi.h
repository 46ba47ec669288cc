#pragma once
// Regions of interest as per-block QP moves, the form x264 and x265 take them in.

#include "mpi_venc_testing.h"

#include <vector>

// Fills *offsets (cols x rows blocks of `block` pixels) from the enabled regions, higher
// indexes last; an absolute QP becomes its distance from `base_qp`. False, leaving
// *offsets alone, when no region is enabled.
bool venc_roi_offsets(const VencSettings &settings, RK_U32 cols, RK_U32 rows, RK_U32 block,
                      int base_qp, std::vector<float> *offsets);
