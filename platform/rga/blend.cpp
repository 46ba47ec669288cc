// Porter-Duff blends of whole images, row by row: each destination row is filled
// from the lower layer, then the upper layer is laid over it while the row is still
// in the cache.

#include "rga_image.h"
#include "rga_ops.h"

#include "fault_inject.h"

#include <cstring>

namespace rga
{

namespace
{

// The two layers of a blend mode. The lower one fills the row (none: the destination
// keeps its pixels); the upper one, when there is one, is laid over it.
struct Layers {
    const Image *lower;
    const Image *upper;
};

// `a` is the first source; `b` the second source, or the destination itself when
// there is none.
IM_STATUS layers_for(int blend, const Image *a, const Image *b, Layers *layers)
{
    switch (blend) {
    case IM_ALPHA_BLEND_SRC:
        *layers = {a, nullptr};
        return IM_STATUS_SUCCESS;
    case IM_ALPHA_BLEND_SRC_OVER:
        *layers = {b, a};
        return IM_STATUS_SUCCESS;
    case IM_ALPHA_BLEND_DST_OVER:
        *layers = {a, b};
        return IM_STATUS_SUCCESS;
    default:
        return IM_STATUS_NOT_SUPPORTED;
    }
}

IM_STATUS blend_rows(const Layers &layers, const Image &dst)
{
    size_t row_bytes = static_cast<size_t>(dst.width) * 4;
    uint8_t *tmp = scratch_take(Scratch::Row, row_bytes);
    if (tmp == nullptr)
        return IM_STATUS_OUT_OF_MEMORY;
    for (int y = 0; y < dst.height; ++y) {
        uint8_t *out = dst.row(y);
        const uint8_t *upper = nullptr;
        if (layers.upper == &dst) // read before the lower layer overwrites it
            upper = static_cast<const uint8_t *>(std::memcpy(tmp, out, row_bytes));
        else if (layers.upper != nullptr)
            upper = image_row_bgra(*layers.upper, y, tmp);
        if (layers.lower != &dst)
            image_row_to_bgra(*layers.lower, y, out);
        if (upper != nullptr)
            blend_row_over(upper, out, dst.width);
    }
    return IM_STATUS_SUCCESS;
}

// Opens a source and brings it to the destination's size.
IM_STATUS source_open(const rga_buffer_t &buf, const Image &dst, Scratch copy, Scratch fit,
                      Image *out)
{
    Image opened;
    IM_STATUS status = image_open(buf, Access::Read, copy, &opened);
    return status == IM_STATUS_SUCCESS ? image_fit(opened, dst.width, dst.height, fit, out)
                                       : status;
}

IM_STATUS blend(const rga_buffer_t &a_buf, const rga_buffer_t &b_buf, const rga_buffer_t &dst_buf,
                int mode)
{
    int blend_mode = mode & IM_ALPHA_BLEND_MASK;
    bool has_b = !buffer_is_none(b_buf);
    Layers probe{};
    if (layers_for(blend_mode, nullptr, nullptr, &probe) != IM_STATUS_SUCCESS)
        return IM_STATUS_NOT_SUPPORTED;
    // Without a second source the destination's own pixels are an operand, except
    // when the first source replaces them.
    Access dst_access = has_b || blend_mode == IM_ALPHA_BLEND_SRC ? Access::Write : Access::Modify;
    Image dst, a, b;
    IM_STATUS status = image_open(dst_buf, dst_access, Scratch::ImageDst, &dst);
    if (status == IM_STATUS_SUCCESS && dst.format != RK_FORMAT_BGRA_8888)
        status = IM_STATUS_NOT_SUPPORTED;
    if (status == IM_STATUS_SUCCESS)
        status = source_open(a_buf, dst, Scratch::ImageA, Scratch::FitA, &a);
    if (status == IM_STATUS_SUCCESS && has_b)
        status = source_open(b_buf, dst, Scratch::ImageB, Scratch::FitB, &b);
    Layers layers{};
    if (status == IM_STATUS_SUCCESS)
        status = layers_for(blend_mode, &a, has_b ? &b : &dst, &layers);
    if (status == IM_STATUS_SUCCESS)
        status = blend_rows(layers, dst);
    return status == IM_STATUS_SUCCESS ? image_commit(dst) : status;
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
