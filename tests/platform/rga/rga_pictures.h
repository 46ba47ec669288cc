#pragma once
// Pictures in shared-memory buffers for the 2D engine's tests.

#include "rga_im2d.h"

#include <cstddef>
#include <cstdint>

// A memfd buffer mapped into the test, imported into the engine on demand.
class TestBuffer {
  public:
    explicit TestBuffer(size_t size);
    ~TestBuffer();
    TestBuffer(const TestBuffer &) = delete;
    TestBuffer &operator=(const TestBuffer &) = delete;

    int fd() const { return fd_; }
    uint8_t *bytes() const { return bytes_; }
    size_t size() const { return size_; }

    // Imports the buffer for a width x height picture of `format` (handle kept and
    // released by the destructor) and returns the image record.
    rga_buffer_t image(int width, int height, int format);

    // Releases the handle and imports the buffer anew, as the compositor does with its
    // buffers in every pass.
    void import_again();

  private:
    int width_ = 0, height_ = 0, format_ = 0;
    int fd_ = -1;
    uint8_t *bytes_ = nullptr;
    size_t size_ = 0;
    rga_buffer_handle_t handle_ = 0;
};

struct Bgra {
    uint8_t b, g, r, a;
};

// An NV12 picture width x height in a fresh buffer.
struct Nv12Picture {
    Nv12Picture(int width, int height);
    uint8_t &y(int x, int row) { return buffer.bytes()[row * width + x]; }
    uint8_t &u(int x, int row)
    {
        return buffer.bytes()[width * height + (row / 2) * width + (x / 2) * 2];
    }
    uint8_t &v(int x, int row) { return (&u(x, row))[1]; }
    void fill(uint8_t luma, uint8_t cb, uint8_t cr);
    rga_buffer_t image() { return buffer.image(width, height, RK_FORMAT_YCbCr_420_SP); }
    void import_again() { buffer.import_again(); }

    int width, height;
    TestBuffer buffer;
};

// A BGRA8888 picture width x height in a fresh buffer.
struct BgraPicture {
    BgraPicture(int width, int height);
    Bgra &at(int x, int row) { return reinterpret_cast<Bgra *>(buffer.bytes())[row * width + x]; }
    void fill(Bgra colour);
    rga_buffer_t image() { return buffer.image(width, height, RK_FORMAT_BGRA_8888); }
    void import_again() { buffer.import_again(); }

    int width, height;
    TestBuffer buffer;
};

// The turns the engine makes, and where the sample at (x, y) of a turned picture comes
// from in a source of sides sw x sh.
struct TurnCase {
    const char *name;
    int code;
    bool swaps_sides;
    void (*source_of)(int x, int y, int sw, int sh, int *sx, int *sy);
};
extern const TurnCase kTurnCases[3];

// Samples of `dst` that are not where `turn` puts the samples of `src`, a picture of
// sw x sh; chroma turns on its own half-size grid. Pictures with y(), u() and v() at
// pixel positions.
template <typename Picture>
int turn_misplaced(const TurnCase &turn, Picture &src, Picture &dst, int sw, int sh)
{
    const int dw = turn.swaps_sides ? sh : sw, dh = turn.swaps_sides ? sw : sh;
    int wrong = 0;
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x) {
            int sx = 0, sy = 0;
            turn.source_of(x, y, sw, sh, &sx, &sy);
            wrong += dst.y(x, y) != src.y(sx, sy);
            int cx = 0, cy = 0;
            turn.source_of(x / 2, y / 2, sw / 2, sh / 2, &cx, &cy);
            wrong += dst.u(x, y) != src.u(cx * 2, cy * 2);
            wrong += dst.v(x, y) != src.v(cx * 2, cy * 2);
        }
    return wrong;
}

// BT.601 limited-range conversion of one NV12 sample, as a reference.
Bgra yuv_to_bgra(int luma, int cb, int cr);

// Straight-alpha source-over of fg on bg, worked out in real numbers.
Bgra over_reference(Bgra fg, Bgra bg);

// Largest difference between the colour channels (and alpha) of two pixels.
int bgra_distance(Bgra a, Bgra b);
