#pragma once
// The 2D engine's im2d interface as the panel's code sees it: one header for the
// whole library. A board build points this header at librga's.

#include "rga_types.h"
#include "rga_buffer.h"
#include "rga_ops.h"
