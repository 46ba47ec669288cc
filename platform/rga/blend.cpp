// Porter-Duff blends of whole images, a band of rows at a time: each destination
// band is filled from the lower layer, then the upper layer is laid over it while the
// band is still in the cache. A lower layer of exactly three halves the destination's
// size (the camera's turned picture on the panel) is scaled band by band on the way.

#include "rga_image.h"
#include "rga_ops.h"
#include "rga_scale_thirds.h"

#include "fault_inject.h"

#include <libyuv/convert_argb.h>

#include <algorithm>
#include <cstring>

namespace rga {

namespace {

// Rows per band: what a scale by two thirds makes of six luma and three chroma rows.
constexpr int kBand = 4;

// A blend's source at the destination's size: the opened image itself, a scaled copy,
// or, when `banded`, the opened image, scaled band by band.
struct Source {
    Image image;
    bool banded = false;
};

// What a layer of a blend is: nothing, the destination's own pixels, or a source.
struct Layer {
    enum class Kind { None, Dst, Src } kind;
    const Source *src;
};

// The layers of each mode. "Other" is the second source, or the destination's own
// pixels when there is none.
enum class Role { None, First, Other };
struct ModeLayers {
    int mode;
    Role lower, upper;
};

constexpr ModeLayers kModes[] = {
    {IM_ALPHA_BLEND_SRC, Role::First, Role::None},
    {IM_ALPHA_BLEND_SRC_OVER, Role::Other, Role::First},
    {IM_ALPHA_BLEND_DST_OVER, Role::First, Role::Other},
};

const ModeLayers *mode_find(int mode)
{
    for (const ModeLayers &m : kModes)
        if (m.mode == mode)
            return &m;
    return nullptr;
}

Layer layer_of(Role role, const Source *a, const Source *b)
{
    if (role == Role::None)
        return {Layer::Kind::None, nullptr};
    if (role == Role::First)
        return {Layer::Kind::Src, a};
    return b != nullptr ? Layer{Layer::Kind::Src, b} : Layer{Layer::Kind::Dst, nullptr};
}

// Whether `src` is an NV12 picture whose both planes scale onto width x height by
// exactly two thirds, in whole bands.
bool thirds_fit(const Image &src, int width, int height)
{
    return src.format == RK_FORMAT_YCbCr_420_SP && width % kBand == 0 && height % kBand == 0 &&
           width * 3 == src.width * 2 && height * 3 == src.height * 2;
}

// Band y0 of a banded source, scaled into `band` and converted into the destination.
void band_scaled_to_bgra(const Image &src, const Image &dst, int y0, uint8_t *band)
{
    const int w = dst.width;
    uint8_t *luma = band, *chroma = band + static_cast<size_t>(w) * kBand;
    const int first = y0 * 3 / 2; // the band's first source luma row
    PlaneView src_y{src.row(first), src.width, kBand * 3 / 2, src.stride};
    PlaneView src_c{src.chroma_row(first), src.width / 2, kBand * 3 / 4, src.stride};
    plane_scale_thirds(src_y, PlaneView{luma, w, kBand, w}, 1);
    plane_scale_thirds(src_c, PlaneView{chroma, w / 2, kBand / 2, w}, 2);
    // libyuv's ARGB is B, G, R, A in memory; the matrix is BT.601 limited range.
    libyuv::NV12ToARGB(luma, w, chroma, w, dst.row(y0), dst.stride, w, kBand);
}

// Fills the destination's rows y0 .. y0 + rows - 1 (y0 even) from a source.
void source_to_bgra(const Source &lower, const Image &dst, int y0, int rows, uint8_t *band)
{
    const Image &src = lower.image;
    if (lower.banded)
        band_scaled_to_bgra(src, dst, y0, band);
    else if (src.format == RK_FORMAT_YCbCr_420_SP)
        libyuv::NV12ToARGB(src.row(y0), src.stride, src.chroma_row(y0), src.stride, dst.row(y0),
                           dst.stride, dst.width, rows);
    else
        for (int y = y0; y < y0 + rows; ++y)
            std::memcpy(dst.row(y), src.row(y), static_cast<size_t>(dst.width) * 4);
}

IM_STATUS blend_rows(const Layer &lower, const Layer &upper, const Image &dst)
{
    const size_t row_bytes = static_cast<size_t>(dst.width) * 4;
    uint8_t *rows_tmp = scratch_take(Scratch::Row, row_bytes * kBand);
    const bool banded = lower.kind == Layer::Kind::Src && lower.src->banded;
    uint8_t *band =
        banded ? scratch_take(Scratch::Band, static_cast<size_t>(dst.width) * kBand * 3 / 2)
               : nullptr;
    if (rows_tmp == nullptr || (banded && band == nullptr))
        return IM_STATUS_OUT_OF_MEMORY;
    for (int y0 = 0; y0 < dst.height; y0 += kBand) {
        const int rows = std::min(kBand, dst.height - y0);
        if (upper.kind == Layer::Kind::Dst) // kept before the lower layer overwrites them
            for (int i = 0; i < rows; ++i)
                std::memcpy(rows_tmp + i * row_bytes, dst.row(y0 + i), row_bytes);
        if (lower.kind == Layer::Kind::Src)
            source_to_bgra(*lower.src, dst, y0, rows, band);
        for (int i = 0; upper.kind != Layer::Kind::None && i < rows; ++i) {
            const uint8_t *over = upper.kind == Layer::Kind::Dst
                                      ? rows_tmp + i * row_bytes
                                      : image_row_bgra(upper.src->image, y0 + i, rows_tmp);
            blend_row_over(over, dst.row(y0 + i), dst.width);
        }
    }
    return IM_STATUS_SUCCESS;
}

// Opens a source and brings it to the destination's size; a lower layer that scales
// by two thirds is left to be scaled band by band.
IM_STATUS source_open(const rga_buffer_t &buf, const Image &dst, Scratch fit, bool may_band,
                      Source *out)
{
    Image opened;
    IM_STATUS status = image_open(buf, &opened);
    if (status != IM_STATUS_SUCCESS)
        return status;
    if (may_band && thirds_fit(opened, dst.width, dst.height)) {
        out->image = opened;
        out->banded = true;
        return IM_STATUS_SUCCESS;
    }
    return image_fit(opened, dst.width, dst.height, fit, &out->image);
}

IM_STATUS blend(const rga_buffer_t &a_buf, const rga_buffer_t &b_buf, const rga_buffer_t &dst_buf,
                int mode)
{
    const ModeLayers *layers = mode_find(mode & IM_ALPHA_BLEND_MASK);
    if (layers == nullptr)
        return IM_STATUS_NOT_SUPPORTED;
    const bool has_b = !buffer_is_none(b_buf);
    Image dst;
    Source a, b;
    IM_STATUS status = image_open(dst_buf, &dst);
    if (status == IM_STATUS_SUCCESS && dst.format != RK_FORMAT_BGRA_8888)
        status = IM_STATUS_NOT_SUPPORTED;
    if (status == IM_STATUS_SUCCESS)
        status = source_open(a_buf, dst, Scratch::FitA, layers->lower == Role::First, &a);
    if (status == IM_STATUS_SUCCESS && has_b)
        status = source_open(b_buf, dst, Scratch::FitB, layers->lower == Role::Other, &b);
    if (status != IM_STATUS_SUCCESS)
        return status;
    const Source *second = has_b ? &b : nullptr;
    return blend_rows(layer_of(layers->lower, &a, second), layer_of(layers->upper, &a, second),
                      dst);
}

} // namespace

} // namespace rga

extern "C" IM_STATUS imblend_t(const rga_buffer_t srcA, const rga_buffer_t srcB, rga_buffer_t dst,
                               int mode, int sync)
{
    (void)sync; // every job finishes before the call returns
    long long code = 0;
    if (fault_take("imblend_t", &code))
        return static_cast<IM_STATUS>(code);
    return rga::blend(srcA, srcB, dst, mode);
}
