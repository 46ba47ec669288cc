#pragma once
// A sensor fed from a Y4M file (4:2:0 only) instead of its test picture; the file is
// played in a loop and each picture is scaled (nearest pixel) to the channel's size,
// with libyuv.

#include "mpi_types.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class Y4mSource {
  public:
    ~Y4mSource();
    // Opens and checks the file; false (with a line on standard error) when it is not
    // a 4:2:0 Y4M file.
    bool open(const std::string &path);
    // Writes the next picture as NV12 of width x height into dst; false on a read error.
    bool next_frame(RK_U8 *dst, RK_U32 width, RK_U32 height);

  private:
    bool read_picture();

    FILE *file_ = nullptr;
    long first_frame_ = 0;
    RK_U32 width_ = 0;
    RK_U32 height_ = 0;
    std::vector<RK_U8> i420_;
    std::vector<RK_U8> scaled_chroma_; // U then V at the channel's size, when it differs
};

// The Y4M file named for `sensor` by PANEL_SENSOR0_Y4M / PANEL_SENSOR1_Y4M, opened; null
// when the variable is unset or the file unusable.
std::unique_ptr<Y4mSource> sensor_y4m_open(int sensor);
