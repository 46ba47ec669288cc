// A channel's picture, made with libyuv: scaled in NV12, mirrored and flipped in NV12
// (the smallest picture to move), converted last.

#include "vpss_picture.h"

#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>
#include <libyuv/planar_functions.h>
#include <libyuv/scale.h>

namespace {

// Converts a whole NV12 picture into `dst`; `argb` is scratch memory.
using Convert = void (*)(const Nv12View &src, RK_U8 *dst, std::vector<RK_U8> *argb);

using Nv12Converter = int (*)(const uint8_t *, int, const uint8_t *, int, uint8_t *, int, int, int);

template <Nv12Converter Converter, int BytesPerPixel>
void nv12_to(const Nv12View &src, RK_U8 *dst, std::vector<RK_U8> *)
{
    Converter(src.y, src.stride, src.uv, src.stride, dst, src.width * BytesPerPixel, src.width,
              src.height);
}

constexpr Convert to_bgra8888 = nv12_to<libyuv::NV12ToARGB, 4>;

// Alpha first in memory: libyuv has no direct NV12 path, so through B, G, R, A.
template <int (*Shuffle)(const uint8_t *, int, uint8_t *, int, int, int)>
void to_alpha_first(const Nv12View &src, RK_U8 *dst, std::vector<RK_U8> *argb)
{
    argb->resize(static_cast<size_t>(src.width) * src.height * 4);
    to_bgra8888(src, argb->data(), nullptr);
    Shuffle(argb->data(), src.width * 4, dst, src.width * 4, src.width, src.height);
}

struct FormatEntry {
    PIXEL_FORMAT_E format;
    size_t bytes_per_pixel; // 0: NV12
    Convert convert;        // null: NV12, nothing to convert
};

// libyuv names packed formats by the bytes of a little-endian word, ours by their
// order in memory: our BGRA8888 (B, G, R, A) is libyuv's ARGB, our RGB888 its RAW.
constexpr FormatEntry kFormats[] = {
    {RK_FMT_YUV420SP, 0, nullptr},
    {RK_FMT_BGRA8888, 4, to_bgra8888},
    {RK_FMT_RGBA8888, 4, nv12_to<libyuv::NV12ToABGR, 4>},
    {RK_FMT_ARGB8888, 4, to_alpha_first<libyuv::ARGBToBGRA>}, // A, R, G, B
    {RK_FMT_ABGR8888, 4, to_alpha_first<libyuv::ARGBToRGBA>}, // A, B, G, R
    {RK_FMT_RGB888, 3, nv12_to<libyuv::NV12ToRAW, 3>},
    {RK_FMT_BGR888, 3, nv12_to<libyuv::NV12ToRGB24, 3>},
};

const FormatEntry *format_entry(PIXEL_FORMAT_E format)
{
    for (const FormatEntry &entry : kFormats)
        if (entry.format == format)
            return &entry;
    return nullptr;
}

size_t nv12_bytes(int width, int height)
{
    return static_cast<size_t>(width) * height * 3 / 2;
}

// A tight NV12 picture over `bytes`.
Nv12View nv12_at(const RK_U8 *bytes, int width, int height)
{
    return Nv12View{bytes, bytes + static_cast<size_t>(width) * height, width, width, height};
}

// Where the next NV12 stage writes: the output when it is the last stage, else scratch.
RK_U8 *stage_target(bool last, RK_U8 *out, std::vector<RK_U8> *scratch, int width, int height)
{
    if (last)
        return out;
    scratch->resize(nv12_bytes(width, height));
    return scratch->data();
}

void nv12_scale(const Nv12View &src, RK_U8 *dst, int width, int height)
{
    RK_U8 *dst_uv = dst + static_cast<size_t>(width) * height;
    libyuv::NV12Scale(src.y, src.stride, src.uv, src.stride, src.width, src.height, dst, width,
                      dst_uv, width, width, height, libyuv::kFilterBilinear);
}

// Mirrors and/or flips (a negative height makes libyuv read bottom-up), or copies.
void nv12_orient(const Nv12View &src, RK_U8 *dst, bool mirror, bool flip)
{
    const int height = flip ? -src.height : src.height;
    RK_U8 *dst_uv = dst + static_cast<size_t>(src.width) * src.height;
    if (mirror)
        libyuv::NV12Mirror(src.y, src.stride, src.uv, src.stride, dst, src.width, dst_uv, src.width,
                           src.width, height);
    else
        libyuv::NV12Copy(src.y, src.stride, src.uv, src.stride, dst, src.width, dst_uv, src.width,
                         src.width, height);
}

} // namespace

bool vpss_format_supported(PIXEL_FORMAT_E format)
{
    return format_entry(format) != nullptr;
}

size_t vpss_picture_bytes(PIXEL_FORMAT_E format, RK_U32 width, RK_U32 height)
{
    const FormatEntry *entry = format_entry(format);
    if (entry == nullptr)
        return 0;
    if (entry->bytes_per_pixel == 0)
        return nv12_bytes(static_cast<int>(width), static_cast<int>(height));
    return static_cast<size_t>(width) * height * entry->bytes_per_pixel;
}

void vpss_picture_make(const Nv12View &in, const PictureShape &shape, RK_U8 *out,
                       PictureScratch *scratch)
{
    const FormatEntry *entry = format_entry(shape.format);
    const int width = static_cast<int>(shape.width), height = static_cast<int>(shape.height);
    const bool scale = width != in.width || height != in.height;
    const bool orient = shape.mirror || shape.flip;
    const bool nv12_out = entry->convert == nullptr;
    Nv12View picture = in;
    if (scale) {
        RK_U8 *to = stage_target(nv12_out && !orient, out, &scratch->scaled, width, height);
        nv12_scale(picture, to, width, height);
        picture = nv12_at(to, width, height);
    }
    // NV12 straight through still needs one copy into the output.
    if (orient || (nv12_out && !scale)) {
        RK_U8 *to = stage_target(nv12_out, out, &scratch->oriented, width, height);
        nv12_orient(picture, to, shape.mirror, shape.flip);
        picture = nv12_at(to, width, height);
    }
    if (!nv12_out)
        entry->convert(picture, out, &scratch->argb);
}
