#pragma once
// The codecs behind an encoder channel. A backend is made for one picture size and one
// set of settings, and is used by the channel's encoder thread only.

#include "mpi_venc_testing.h"

#include <memory>
#include <vector>

// One picture ready to encode: I420, or NV12 for a codec that takes it.
struct VencPicture {
    const RK_U8 *plane[3];
    int stride[3];
    bool nv12 = false; // plane[1] holds U and V in turn; plane[2] is unused
    RK_U32 width;
    RK_U32 height;
    RK_U64 pts;             // microseconds
    bool force_idr = false; // start a new GOP here
};

// What one picture became.
struct VencAccessUnit {
    std::vector<RK_U8> bytes;
    RK_U64 pts = 0; // of the picture it holds
    VENC_REF_TYPE_E ref_type = BASE_IDRSLICE;
    RK_U32 qp = 0; // average QP (H.264, H.265) or Q factor (JPEG)
};

class VencBackend {
  public:
    virtual ~VencBackend() = default;
    // Encodes one picture, appending what comes out to *units: a codec may hold a
    // picture back until the next one comes (x264 does, to learn its duration). False
    // when the codec failed.
    virtual bool encode(const VencPicture &picture, std::vector<VencAccessUnit> *units) = 0;
    // Appends every picture still held back; the backend takes no picture after it.
    virtual void flush(std::vector<VencAccessUnit> *units) { (void)units; }
    // Whether encode() takes NV12 pictures as well as I420 ones.
    virtual bool takes_nv12() const { return false; }
};

// The backend for the settings' codec at width x height, or null when the codec
// library refuses the settings.
std::unique_ptr<VencBackend> venc_backend_open(const VencSettings &settings, RK_U32 width,
                                               RK_U32 height);

// The codecs, one file each.
std::unique_ptr<VencBackend> venc_x264_open(const VencSettings &settings, RK_U32 width,
                                            RK_U32 height);
std::unique_ptr<VencBackend> venc_x265_open(const VencSettings &settings, RK_U32 width,
                                            RK_U32 height);
std::unique_ptr<VencBackend> venc_jpeg_open(const VencSettings &settings, RK_U32 width,
                                            RK_U32 height);
