// libyuv's blend takes premultiplied colour: the UI is premultiplied first, which,
// over an opaque picture, gives what straight-alpha source-over gives.

#include "compositor_reference.h"

#include <libyuv.h>

CompositorReference::CompositorReference(int screen_w, int screen_h)
    : screen_w_(screen_w), screen_h_(screen_h),
      scaled_(static_cast<size_t>(screen_w) * screen_h * 3 / 2),
      turned_(static_cast<size_t>(screen_w) * screen_h * 3 / 2),
      ui_premul_(static_cast<size_t>(screen_w) * screen_h * 4)
{}

void CompositorReference::full_screen(const reference_frame_t &cam, const uint8_t *ui, uint8_t *out)
{
    // Scale first: the turn and the conversion then move the screen's pixels only.
    const int sw = screen_h_, sh = screen_w_; // the screen turned back
    uint8_t *s_y = scaled_.data(), *s_uv = s_y + static_cast<size_t>(sw) * sh;
    const uint8_t *c_uv = cam.nv12 + static_cast<size_t>(cam.width) * cam.height;
    libyuv::NV12Scale(cam.nv12, cam.width, c_uv, cam.width, cam.width, cam.height, s_y, sw, s_uv,
                      sw, sw, sh, libyuv::kFilterBilinear);
    const int w = screen_w_, h = screen_h_;
    uint8_t *t_y = turned_.data(), *t_u = t_y + static_cast<size_t>(w) * h;
    uint8_t *t_v = t_u + static_cast<size_t>(w / 2) * (h / 2);
    libyuv::NV12ToI420Rotate(s_y, sw, s_uv, sw, t_y, w, t_u, w / 2, t_v, w / 2, sw, sh,
                             libyuv::kRotate90);
    libyuv::I420ToARGB(t_y, w, t_u, w / 2, t_v, w / 2, out, w * 4, w, h);
    ui_only(ui, out);
}

void CompositorReference::ui_only(const uint8_t *ui, uint8_t *out)
{
    const int stride = screen_w_ * 4;
    libyuv::ARGBAttenuate(ui, stride, ui_premul_.data(), stride, screen_w_, screen_h_);
    libyuv::ARGBBlend(ui_premul_.data(), stride, out, stride, out, stride, screen_w_, screen_h_);
}
