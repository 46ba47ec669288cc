#pragma once
// Internals of the 2D engine stand-in: imported buffers, the images operations work
// on, and per-thread scratch memory.

#include "rga_buffer_internal.h"
#include "rga_plane.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace rga {

// Largest width or height the engine takes.
constexpr int kMaxSide = 8192;

// Bytes of a picture of `format` with rows of `width` pixels and `height` rows (odd
// NV12 sizes round the chroma plane up); 0 for an unknown format or an empty picture.
size_t format_bytes(int format, size_t width, size_t height);

// Samples of an NV12 chroma row or column for a side of `side` pixels.
inline int chroma_side(int side)
{
    return (side + 1) / 2;
}

// Per-thread scratch areas, one per purpose so that one operation can hold several.
enum class Scratch { FitA, FitB, Scaled, Planes, Row, Band, Count };

// A picture that an operation reads or writes, where its buffer lies (`buffer` set),
// or in scratch memory (no buffer). NV12 chroma rows have the luma rows' stride.
struct Image {
    BufferRef buffer;
    uint8_t *pixels = nullptr; // first row (luma for NV12)
    uint8_t *chroma = nullptr; // NV12: first chroma row
    int width = 0;
    int height = 0;
    int stride = 0; // bytes from one row to the next
    int format = 0;

    uint8_t *row(int y) const { return pixels + static_cast<ptrdiff_t>(y) * stride; }
    uint8_t *chroma_row(int y) const { return chroma + static_cast<ptrdiff_t>(y / 2) * stride; }

    // The planes, chroma as Cb Cr pairs.
    PlaneView luma_plane() const { return PlaneView{pixels, width, height, stride}; }
    PlaneView chroma_plane() const
    {
        return PlaneView{chroma, chroma_side(width), chroma_side(height), stride};
    }
};

// An all-zero record: no image.
bool buffer_is_none(const rga_buffer_t &buf);

// Checks an image record against its imported buffer and fills *img.
IM_STATUS image_open(const rga_buffer_t &buf, Image *img);

// Row y of `img` as BGRA8888 into `out` (width pixels).
void image_row_to_bgra(const Image &img, int y, uint8_t *out);

// Row y of `img` as BGRA8888: the row itself for BGRA images, else converted into
// `tmp`.
const uint8_t *image_row_bgra(const Image &img, int y, uint8_t *tmp);

// At least `bytes` bytes of this thread's scratch area for `use`, kept for the next
// operation; null when memory runs out.
uint8_t *scratch_take(Scratch use, size_t bytes);

// A picture of width x height in the scratch area `use`.
IM_STATUS image_scratch(Scratch use, int format, int width, int height, Image *out);

// Scales `src` onto `dst` (same format, whole image to whole image).
IM_STATUS image_scale(const Image &src, const Image &dst);

// `src` at width x height: `src` itself when it has that size, else a scaled copy in
// the scratch area `use`.
IM_STATUS image_fit(const Image &src, int width, int height, Scratch use, Image *out);

// Straight-alpha source-over of `n` BGRA8888 pixels: out = fg over out.
void blend_row_over(const uint8_t *fg, uint8_t *out, int n);

} // namespace rga
