// Picture preparation for the codecs, with libyuv.

#include "venc_picture.h"

#include <libyuv.h>

namespace {

// Clears the low bit so 4:2:0 chroma divides evenly; for example, 1081 becomes 1080.
RK_U32 even(RK_U32 v)
{
    return v & ~1u;
}

// The rectangle must be at least 2x2 and lie within the input. The sums are done in 64 bits so a
// huge width cannot wrap. For example, X 1900 with width 40 on a 1920-wide input gives 1940 and
// fails.
bool rect_inside(const RECT_S &r, RK_U32 width, RK_U32 height)
{
    return r.s32X >= 0 && r.s32Y >= 0 && r.u32Width >= 2 && r.u32Height >= 2 &&
           static_cast<RK_U64>(r.s32X) + r.u32Width <= width &&
           static_cast<RK_U64>(r.s32Y) + r.u32Height <= height;
}

// Rounds the origin and size down to even, so the rectangle stays inside; for example,
// {3,5,101,51} becomes {2,4,100,50}.
RECT_S even_rect(const RECT_S &r)
{
    return RECT_S{static_cast<RK_S32>(even(static_cast<RK_U32>(r.s32X))),
                  static_cast<RK_S32>(even(static_cast<RK_U32>(r.s32Y))), even(r.u32Width),
                  even(r.u32Height)};
}

bool turned(ROTATION_E rotation)
{
    return rotation == ROTATION_90 || rotation == ROTATION_270;
}

libyuv::RotationMode rotation_mode(ROTATION_E rotation)
{
    switch (rotation) {
    case ROTATION_90:
        return libyuv::kRotate90;
    case ROTATION_180:
        return libyuv::kRotate180;
    case ROTATION_270:
        return libyuv::kRotate270;
    default:
        return libyuv::kRotate0;
    }
}

} // namespace

// Derives the source rectangle, the size it is scaled to, and the output size after rotation.
// Without a crop, the whole input is scaled to the channel's picture size. CROP_ONLY keeps the
// crop's size, and CROP_SCALE scales stSrc to stDst. For example, 1280x720 with a 90-degree
// rotation gives an output of 720x1280.
bool venc_geometry(const VencSettings &settings, RK_U32 in_width, RK_U32 in_height,
                   VencGeometry *geometry)
{
    const VENC_CROP_INFO_S &crop = settings.param.stCropCfg;
    const VENC_ATTR_S &attr = settings.attr.stVencAttr;
    VencGeometry g;
    g.source = RECT_S{0, 0, even(in_width), even(in_height)};
    g.scaled_width = even(attr.u32PicWidth);
    g.scaled_height = even(attr.u32PicHeight);
    if (crop.enCropType == VENC_CROP_ONLY) {
        if (!rect_inside(crop.stCropRect, in_width, in_height))
            return false;
        g.source = even_rect(crop.stCropRect);
        g.scaled_width = g.source.u32Width;
        g.scaled_height = g.source.u32Height;
    } else if (crop.enCropType == VENC_CROP_SCALE) {
        if (!rect_inside(crop.stScaleRect.stSrc, in_width, in_height))
            return false;
        g.source = even_rect(crop.stScaleRect.stSrc);
        g.scaled_width = even(crop.stScaleRect.stDst.u32Width);
        g.scaled_height = even(crop.stScaleRect.stDst.u32Height);
    }
    // A destination side below 2 rounds down to 0, which is refused here.
    if (g.scaled_width == 0 || g.scaled_height == 0 || g.source.u32Width == 0 ||
        g.source.u32Height == 0)
        return false;
    const bool swap = turned(settings.rotation);
    g.width = swap ? g.scaled_height : g.scaled_width;
    g.height = swap ? g.scaled_width : g.scaled_height;
    *geometry = g;
    return true;
}

// Packed I420 size: luma plus two quarter-size chroma planes, so 1280x720 needs 1382400 bytes.
void VencPicturePrep::Image::resize(RK_U32 w, RK_U32 h)
{
    width = w;
    height = h;
    data.resize(static_cast<size_t>(w) * h * 3 / 2);
}

// The two images alternate, so each step writes into the one not holding its input and never reads
// and writes the same buffer.
VencPicturePrep::Image &VencPicturePrep::spare(const Image *in_use)
{
    return in_use == &images_[0] ? images_[1] : images_[0];
}

// The steps run in order: crop by offset, convert NV12 to I420, scale, mirror, rotate. The
// returned planes point into the caller's frame or into images_, and stay valid only until the
// next call.
const VencPicture &VencPicturePrep::prepare(const VencSettings &settings, const VencGeometry &g,
                                            const VIDEO_FRAME_S &frame, const RK_U8 *nv12,
                                            bool nv12_ok)
{
    // Interleaved UV follows u32VirHeight rows of luma, at the same stride. Each UV byte pair
    // covers two pixels, so an even X is also the byte offset. With stride 1920, virtual height
    // 1088 and source (200,100), luma starts at 100*1920+200 and UV at 1920*1088+50*1920+200.
    const RK_U32 stride = frame.u32VirWidth;
    const RK_U8 *y = nv12 + static_cast<size_t>(g.source.s32Y) * stride + g.source.s32X;
    const RK_U8 *uv = nv12 + static_cast<size_t>(stride) * frame.u32VirHeight +
                      static_cast<size_t>(g.source.s32Y / 2) * stride + g.source.s32X;
    picture_.pts = frame.u64PTS;
    const MIRROR_E mirror = settings.attr.stVencAttr.enMirror;
    const bool mirrored =
        mirror == MIRROR_HORIZONTAL || mirror == MIRROR_VERTICAL || mirror == MIRROR_BOTH;
    if (nv12_ok && g.source.u32Width == g.scaled_width && g.source.u32Height == g.scaled_height &&
        !mirrored && settings.rotation == ROTATION_0) {
        // Nothing to change: the frame as it is, without a copy.
        picture_.plane[0] = y;
        picture_.plane[1] = uv;
        picture_.plane[2] = nullptr;
        picture_.stride[0] = picture_.stride[1] = static_cast<int>(stride);
        picture_.stride[2] = 0;
        picture_.nv12 = true;
        picture_.width = g.scaled_width;
        picture_.height = g.scaled_height;
        return picture_;
    }
    Image *cur = &images_[0];
    cur->resize(g.source.u32Width, g.source.u32Height);
    // Copies only the source rectangle into packed I420, with each stride equal to the image
    // width.
    libyuv::NV12ToI420(y, stride, uv, stride, cur->y(), cur->width, cur->u(), cur->width / 2,
                       cur->v(), cur->width / 2, cur->width, cur->height);
    // Bilinear scaling into the spare image.
    if (cur->width != g.scaled_width || cur->height != g.scaled_height) {
        Image &next = spare(cur);
        next.resize(g.scaled_width, g.scaled_height);
        libyuv::I420Scale(cur->y(), cur->width, cur->u(), cur->width / 2, cur->v(), cur->width / 2,
                          cur->width, cur->height, next.y(), next.width, next.u(), next.width / 2,
                          next.v(), next.width / 2, next.width, next.height,
                          libyuv::kFilterBilinear);
        cur = &next;
    }
    // A mirror on both axes is a half turn; a vertical one is a copy read bottom up.
    if (mirrored) {
        Image &next = spare(cur);
        next.resize(cur->width, cur->height);
        const int w = static_cast<int>(cur->width), h = static_cast<int>(cur->height);
        if (mirror == MIRROR_HORIZONTAL)
            libyuv::I420Mirror(cur->y(), w, cur->u(), w / 2, cur->v(), w / 2, next.y(), w, next.u(),
                               w / 2, next.v(), w / 2, w, h);
        else if (mirror == MIRROR_VERTICAL)
            libyuv::I420Copy(cur->y(), w, cur->u(), w / 2, cur->v(), w / 2, next.y(), w, next.u(),
                             w / 2, next.v(), w / 2, w, -h);
        else
            libyuv::I420Rotate(cur->y(), w, cur->u(), w / 2, cur->v(), w / 2, next.y(), w, next.u(),
                               w / 2, next.v(), w / 2, w, h, libyuv::kRotate180);
        cur = &next;
    }
    // Writes into g.width by g.height, whose sides are swapped for 90 and 270 degrees.
    if (settings.rotation != ROTATION_0) {
        Image &next = spare(cur);
        next.resize(g.width, g.height);
        libyuv::I420Rotate(cur->y(), cur->width, cur->u(), cur->width / 2, cur->v(), cur->width / 2,
                           next.y(), next.width, next.u(), next.width / 2, next.v(), next.width / 2,
                           cur->width, cur->height, rotation_mode(settings.rotation));
        cur = &next;
    }
    picture_.plane[0] = cur->y();
    picture_.plane[1] = cur->u();
    picture_.plane[2] = cur->v();
    // The strides equal the widths because the images are packed.
    picture_.stride[0] = static_cast<int>(cur->width);
    picture_.stride[1] = picture_.stride[2] = static_cast<int>(cur->width / 2);
    picture_.nv12 = false;
    picture_.width = cur->width;
    picture_.height = cur->height;
    return picture_;
}
