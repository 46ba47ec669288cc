#pragma once
// Turns a received NV12 picture into the I420 picture that a channel encodes: the part
// its crop settings take, at the size it encodes, mirrored and turned as set.

#include "venc_backend.h"

// Where the encoded picture comes from and how large it is.
struct VencGeometry {
    RECT_S source{};         // part of the input picture (even corner and size)
    RK_U32 scaled_width = 0; // size before the turn
    RK_U32 scaled_height = 0;
    RK_U32 width = 0; // encoded size
    RK_U32 height = 0;
};

// The geometry for an input picture of in_width x in_height; false when the crop
// settings reach outside it or leave nothing.
bool venc_geometry(const VencSettings &settings, RK_U32 in_width, RK_U32 in_height,
                   VencGeometry *geometry);

class VencPicturePrep {
  public:
    // The I420 picture made from `frame` (NV12, its block mapped at `nv12`); valid
    // until the next call, and as long as `nv12` when `nv12_ok` (the codec takes NV12)
    // lets a frame that needs no change go to the codec as it is.
    const VencPicture &prepare(const VencSettings &settings, const VencGeometry &geometry,
                               const VIDEO_FRAME_S &frame, const RK_U8 *nv12, bool nv12_ok = false);

  private:
    struct Image {
        std::vector<RK_U8> data;
        RK_U32 width = 0;
        RK_U32 height = 0;
        RK_U8 *y() { return data.data(); }
        RK_U8 *u() { return data.data() + static_cast<size_t>(width) * height; }
        RK_U8 *v() { return u() + static_cast<size_t>(width / 2) * (height / 2); }
        void resize(RK_U32 w, RK_U32 h);
    };
    Image &spare(const Image *in_use);

    Image images_[2];
    VencPicture picture_{};
};
