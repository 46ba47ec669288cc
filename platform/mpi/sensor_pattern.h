#pragma once
// The simulated sensors' test pictures (NV12).
//
// Each sensor has colour bars of its own palette, a marker in the picture's top-left
// corner (a black square with a white centre, which no other corner shows, so a
// rotation by 90, 180 or 270 degrees can be told) and a box that moves from frame to
// frame across the middle. The still part is built once per sensor and size; a frame
// only redraws the box when its buffer already holds the still part.

#include "mpi_types.h"

#include <memory>
#include <vector>

struct SensorPicture {
    int sensor;
    RK_U32 width;
    RK_U32 height;
    std::vector<RK_U8> nv12; // the still picture, rows back to back
};

// What a frame buffer holds from the last fill, so the next fill can patch it.
struct SensorPaint {
    const SensorPicture *picture = nullptr;
    RECT_S box{};
};

// The still picture of `sensor` (0 or 1) at width x height (even, non-zero); shared,
// built on first use. Thread-safe.
std::shared_ptr<const SensorPicture> sensor_pattern_get(int sensor, RK_U32 width, RK_U32 height);

// Writes frame number `seq` into `dst` (NV12 of the picture's size). `paint` describes
// what `dst` held and is updated.
void sensor_pattern_fill(const SensorPicture &picture, RK_U32 seq, RK_U8 *dst,
                         SensorPaint *paint);

// Where the moving box lies in frame `seq`.
RECT_S sensor_pattern_box(RK_U32 width, RK_U32 height, RK_U32 seq);

// Side of the top-left marker square.
RK_U32 sensor_pattern_marker_side(RK_U32 width, RK_U32 height);

// The still colour (Y, U, V) at (x, y) of the picture of `sensor` at width x height.
void sensor_pattern_pixel(int sensor, RK_U32 width, RK_U32 height, RK_U32 x, RK_U32 y,
                          RK_U8 yuv[3]);
