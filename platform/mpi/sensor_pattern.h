#pragma once
// The simulated sensors' test pictures (NV12).
//
// Each sensor has colour bars of its own palette, a marker in the picture's top-left
// corner (a black square with a white centre, which no other corner shows, so a
// rotation by 90, 180 or 270 degrees can be told) and a box that moves from frame to
// frame across the middle. The bars run from top to bottom, so every row of the still
// part is one of three rows (through the marker's black edge, through its white
// centre, or below it): a pattern keeps only those and draws frames straight into the
// capture buffers from them.

#include "mpi_types.h"

#include <memory>
#include <vector>

// What a frame buffer holds from the last fill, so the next fill can patch it.
struct SensorPaint {
    bool still_drawn = false; // the buffer holds the pattern's still part, but for `box`
    RECT_S box{};
};

class SensorPattern {
  public:
    // The picture of `sensor` (0 or 1) at width x height (even, non-zero).
    SensorPattern(int sensor, RK_U32 width, RK_U32 height);

    // Writes frame number `seq` into `dst` (NV12 of the pattern's size). `paint`
    // describes what `dst` held and is updated.
    void fill(RK_U32 seq, RK_U8 *dst, SensorPaint *paint) const;

  private:
    enum RowKind { kPlain, kMarkerEdge, kMarkerCentre, kRowKinds };
    RowKind kind_of_row(RK_U32 y) const;
    void copy_rows(RK_U8 *dst, const RECT_S &area) const;

    const RK_U32 width_;
    const RK_U32 height_;
    const RK_U32 side_; // of the marker
    std::vector<RK_U8> luma_[kRowKinds];
    std::vector<RK_U8> chroma_[kRowKinds]; // interleaved Cb Cr, one per two luma samples
};

// The pattern of `sensor` (0 or 1) at width x height, for those that draw frames of
// their own (a benchmark's pictures); a new one each call, as it costs three rows.
std::shared_ptr<const SensorPattern> sensor_pattern_get(int sensor, RK_U32 width, RK_U32 height);

// Writes frame number `seq` into `dst`, as SensorPattern::fill.
void sensor_pattern_fill(const SensorPattern &pattern, RK_U32 seq, RK_U8 *dst, SensorPaint *paint);

// Where the moving box lies in frame `seq`.
RECT_S sensor_pattern_box(RK_U32 width, RK_U32 height, RK_U32 seq);

// Side of the top-left marker square.
RK_U32 sensor_pattern_marker_side(RK_U32 width, RK_U32 height);

// The still colour (Y, U, V) at (x, y) of the picture of `sensor` at width x height.
void sensor_pattern_pixel(int sensor, RK_U32 width, RK_U32 height, RK_U32 x, RK_U32 y,
                          RK_U8 yuv[3]);
