// Images of an operation: records checked against their buffers, rows as BGRA8888,
// per-thread scratch memory.

#include "rga_image.h"

#include <libyuv/convert_argb.h>

#include <array>
#include <cstring>
#include <new>
#include <vector>

namespace rga {

namespace {

bool format_is_nv12(int format)
{
    return format == RK_FORMAT_YCbCr_420_SP;
}

bool format_is_bgra(int format)
{
    return format == RK_FORMAT_BGRA_8888;
}

bool is_even(int value)
{
    return value % 2 == 0;
}

// The size checks of an image record, before its buffer is looked at.
IM_STATUS image_check_sizes(const rga_buffer_t &buf)
{
    // Handle 0 names no buffer, so the record is refused before any buffer lookup.
    if (buf.handle == 0)
        return IM_STATUS_INVALID_PARAM;
    if (!format_is_nv12(buf.format) && !format_is_bgra(buf.format))
        return IM_STATUS_NOT_SUPPORTED;
    // Strides are in pixels and must cover the visible picture; wstride 1920 with width 1080 is
    // fine, the reverse is not.
    if (buf.width <= 0 || buf.height <= 0 || buf.wstride < buf.width || buf.hstride < buf.height)
        return IM_STATUS_INVALID_PARAM;
    if (buf.wstride > kMaxSide || buf.hstride > kMaxSide)
        return IM_STATUS_ILLEGAL_PARAM;
    // The engine reads chroma in whole 2x2 blocks.
    if (format_is_nv12(buf.format) && !(is_even(buf.width) && is_even(buf.height) &&
                                        is_even(buf.wstride) && is_even(buf.hstride)))
        return IM_STATUS_INVALID_PARAM;
    return IM_STATUS_SUCCESS;
}

} // namespace

size_t format_bytes(int format, size_t width, size_t height)
{
    if (width == 0 || height == 0)
        return 0;
    if (format_is_bgra(format))
        return width * height * 4;
    // Odd sides round chroma up, so NV12 5 x 3 gives 15 luma bytes plus 2 * 3 * 2 = 12 chroma
    // bytes, 27 in all.
    if (format_is_nv12(format))
        return width * height + 2 * ((width + 1) / 2) * ((height + 1) / 2);
    return 0;
}

bool buffer_is_none(const rga_buffer_t &buf)
{
    return buf.handle == 0 && buf.width == 0 && buf.height == 0 && buf.wstride == 0 &&
           buf.hstride == 0 && buf.format == 0;
}

IM_STATUS image_open(const rga_buffer_t &buf, Image *img)
{
    IM_STATUS status = image_check_sizes(buf);
    if (status != IM_STATUS_SUCCESS)
        return status;
    BufferRef buffer = buffer_find(buf.handle);
    if (!buffer)
        return IM_STATUS_INVALID_PARAM;
    // The whole padded picture, wstride x hstride, must fit in the buffer, not just width x
    // height.
    if (format_bytes(buf.format, buf.wstride, buf.hstride) > buffer->size())
        return IM_STATUS_ILLEGAL_PARAM;
    uint8_t *base = buffer->addr();
    bool nv12 = format_is_nv12(buf.format);
    // The image holds the buffer itself, so releasing the handle on another thread leaves this
    // mapping alive until the operation ends.
    img->buffer = std::move(buffer);
    img->pixels = base;
    // Chroma starts right after hstride luma rows and, at one byte per luma sample, shares the
    // luma stride.
    img->chroma = nv12 ? base + static_cast<size_t>(buf.wstride) * buf.hstride : nullptr;
    img->width = buf.width;
    img->height = buf.height;
    img->stride = nv12 ? buf.wstride : buf.wstride * 4;
    img->format = buf.format;
    return IM_STATUS_SUCCESS;
}

void image_row_to_bgra(const Image &img, int y, uint8_t *out)
{
    // For NV12, chroma_row takes y / 2, so each pair of luma rows converts against the same chroma
    // row.
    if (format_is_bgra(img.format)) {
        // Only the visible width is copied; bytes past it in the output stay as they were.
        std::memcpy(out, img.row(y), static_cast<size_t>(img.width) * 4);
        return;
    }
    // libyuv's ARGB is B, G, R, A in memory; the matrix is BT.601 limited range.
    libyuv::NV12ToARGB(img.row(y), img.stride, img.chroma_row(y), img.stride, out, img.width * 4,
                       img.width, 1);
}

const uint8_t *image_row_bgra(const Image &img, int y, uint8_t *tmp)
{
    if (format_is_bgra(img.format))
        return img.row(y);
    image_row_to_bgra(img, y, tmp);
    return tmp;
}

uint8_t *scratch_take(Scratch use, size_t bytes)
{
    // Areas are per thread, so operations running at once on different threads never share scratch
    // memory.
    thread_local std::array<std::vector<uint8_t>, static_cast<size_t>(Scratch::Count)> areas;
    std::vector<uint8_t> &area = areas[static_cast<size_t>(use)];
    // An area only grows; a smaller request reuses the larger one, and its old contents remain.
    if (area.size() < bytes) {
        try {
            area.resize(bytes);
        } catch (const std::bad_alloc &) {
            return nullptr;
        }
    }
    // The pointer stays valid until this thread takes a larger area for the same use.
    return area.data();
}

} // namespace rga
