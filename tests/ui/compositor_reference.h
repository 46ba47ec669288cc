#pragma once
// The compositor's two passes written straight with libyuv, each call on whole
// planes in the order that moves the fewest bytes: the yardstick that the RGA
// stand-in's passes are measured against.

#include <cstdint>
#include <vector>

struct reference_frame_t {
    const uint8_t *nv12; // camera picture, chroma right after luma
    int width, height;
};

class CompositorReference {
  public:
    // For a camera picture turned by a quarter turn onto a screen of screen_w x screen_h.
    CompositorReference(int screen_w, int screen_h);

    // The full-screen pass: the camera picture scaled, turned clockwise, converted to
    // BGRA into `out`, and the straight-alpha UI laid over it.
    void full_screen(const reference_frame_t &cam, const uint8_t *ui, uint8_t *out);

    // The UI-only pass: the straight-alpha UI laid over what `out` holds, which must be
    // opaque (as a camera picture is).
    void ui_only(const uint8_t *ui, uint8_t *out);

  private:
    int screen_w_, screen_h_;
    std::vector<uint8_t> scaled_; // NV12, camera side up, at the screen's size turned back
    std::vector<uint8_t> turned_; // I420 at the screen's size
    std::vector<uint8_t> ui_premul_;
};
