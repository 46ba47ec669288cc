// The pixel kernels behind the operations, in both their copies (the vector copy this
// processor may run, and the plain one that processors without AVX2 and the board's
// ARM run), against references written sample by sample: sizes around the kernels'
// block and step sizes, odd chroma sides, rows wider than their pictures, every turn,
// alpha 0 and 255 and between.

#include "rga_pictures.h"
#include "rga_testing.h"

#include <libyuv/convert_argb.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr uint8_t kMarker = 0xA5; // bytes around a picture, which no operation may change

// Reproducible noise: every sample differs from its neighbours, so a sample taken from
// the wrong place shows.
class Noise {
  public:
    explicit Noise(uint32_t seed) : state_(seed) {}
    uint8_t next()
    {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<uint8_t>(state_ >> 24);
    }

  private:
    uint32_t state_;
};

// An NV12 picture of width x height in rows of `stride` bytes and planes of `rows` rows;
// the bytes around it hold kMarker.
struct PaddedNv12 {
    PaddedNv12(int w, int h, int stride_, int rows_)
        : width(w), height(h), stride(stride_), rows(rows_),
          buffer(static_cast<size_t>(stride_) * rows_ * 3 / 2)
    {
        std::memset(buffer.bytes(), kMarker, buffer.size());
    }
    uint8_t &y(int x, int row) { return buffer.bytes()[static_cast<size_t>(row) * stride + x]; }
    uint8_t &u(int x, int row) { return uv(x / 2, row / 2, 0); }
    uint8_t &v(int x, int row) { return uv(x / 2, row / 2, 1); }
    // Channel `c` (0: Cb, 1: Cr) of the chroma pair at (x, row) of the chroma plane.
    uint8_t &uv(int x, int row, int c)
    {
        return buffer.bytes()[static_cast<size_t>(stride) * rows +
                              static_cast<size_t>(row) * stride + 2 * x + c];
    }
    void fill_noise(uint32_t seed)
    {
        Noise noise(seed);
        for (int row = 0; row < height; ++row)
            for (int x = 0; x < width; ++x)
                y(x, row) = noise.next();
        for (int row = 0; row < height / 2; ++row)
            for (int x = 0; x < width / 2; ++x)
                for (int c = 0; c < 2; ++c)
                    uv(x, row, c) = noise.next();
    }
    // Bytes outside the picture that no longer hold kMarker.
    int markers_changed()
    {
        int changed = 0;
        for (int plane = 0; plane < 2; ++plane) {
            const int plane_rows = plane == 0 ? rows : rows / 2;
            const int used_rows = plane == 0 ? height : height / 2;
            const uint8_t *base = buffer.bytes() + static_cast<size_t>(plane) * stride * rows;
            for (int row = 0; row < plane_rows; ++row)
                for (int x = row < used_rows ? width : 0; x < stride; ++x)
                    changed += base[static_cast<size_t>(row) * stride + x] != kMarker;
        }
        return changed;
    }
    rga_buffer_t image()
    {
        rga_buffer_t image = buffer.image(stride, rows, RK_FORMAT_YCbCr_420_SP);
        image.width = width;
        image.height = height;
        return image;
    }

    int width, height, stride, rows;
    TestBuffer buffer;
};

// The kernel copies to check: the plain one always, the vector one too (on a processor
// without AVX2 it is the plain one again).
struct KernelCopy {
    const char *name;
    int plain;
};
constexpr KernelCopy kCopies[] = {{"vector copy", 0}, {"plain copy", 1}};

class RgaKernels : public ::testing::Test {
  protected:
    void TearDown() override
    {
        rga_test_plain_kernels(0);
        EXPECT_EQ(rga_test_handle_count(), 0u);
    }
};

TEST_F(RgaKernels, TurnsMoveEverySampleToItsPlaceAndWriteNothingElse)
{
    // Luma blocks are 16 rows of 16 or 32 samples, chroma blocks 8 rows of 8 or 16
    // pairs: planes smaller than a block, of exactly a block, of a block and a part, with
    // odd chroma sides (2 * odd), and one of camera size.
    const int sides[][2] = {{2, 2},   {6, 4},    {14, 30},    {16, 16},  {18, 34},
                            {30, 18}, {32, 16},  {34, 50},    {62, 126}, {66, 2},
                            {2, 66},  {100, 46}, {1920, 1080}};
    for (const KernelCopy &copy : kCopies)
        for (const TurnCase &turn : kTurnCases)
            for (const auto &side : sides) {
                const int w = side[0], h = side[1];
                const int tw = turn.swaps_sides ? h : w, th = turn.swaps_sides ? w : h;
                SCOPED_TRACE(::testing::Message()
                             << copy.name << ", " << turn.name << " of " << w << "x" << h);
                rga_test_plain_kernels(copy.plain);
                // Rows and planes longer than the pictures, by amounts unlike the blocks'.
                PaddedNv12 src(w, h, w + 6, h + 2), dst(tw, th, tw + 10, th + 4);
                src.fill_noise(static_cast<uint32_t>(w * 131 + h));
                ASSERT_EQ(imrotate_t(src.image(), dst.image(), turn.code, 1), IM_STATUS_SUCCESS);
                EXPECT_EQ(turn_misplaced(turn, src, dst, w, h), 0);
                EXPECT_EQ(dst.markers_changed(), 0);
                EXPECT_EQ(src.markers_changed(), 0);
            }
}

// Two thirds of a plane, as the bilinear filter gives it at that ratio, rounded once:
// each output sample weighs its 2x2 source samples 9:3:3:1, the nearest the most.
struct Plane {
    int width, height;
    std::vector<uint8_t> samples;
    uint8_t at(int x, int y) const { return samples[static_cast<size_t>(y) * width + x]; }
};

Plane thirds_reference(const Plane &src)
{
    Plane out{src.width * 2 / 3, src.height * 2 / 3, {}};
    out.samples.resize(static_cast<size_t>(out.width) * out.height);
    auto near = [](int o) { return 3 * (o / 2) + (o % 2 == 0 ? 0 : 2); };
    auto far = [](int o) { return 3 * (o / 2) + 1; };
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const int sum = 9 * src.at(near(x), near(y)) + 3 * src.at(far(x), near(y)) +
                            3 * src.at(near(x), far(y)) + src.at(far(x), far(y));
            out.samples[static_cast<size_t>(y) * out.width + x] =
                static_cast<uint8_t>((sum + 8) / 16);
        }
    return out;
}

// Plane 0 (luma), 1 (Cb) or 2 (Cr) of a picture.
Plane plane_of(PaddedNv12 &pic, int plane)
{
    const int w = plane == 0 ? pic.width : pic.width / 2;
    const int h = plane == 0 ? pic.height : pic.height / 2;
    Plane out{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.samples[static_cast<size_t>(y) * w + x] =
                plane == 0 ? pic.y(x, y) : pic.uv(x, y, plane - 1);
    return out;
}

// Source sides (multiples of 6, as two thirds of an NV12 picture must be): a luma row
// of 24 bytes and a chroma row of 24 bytes are one step of the vector copy; rows
// shorter than a step, of exactly one, of a step and a part, and the camera's.
const int kThirdsSides[][2] = {{6, 6},  {12, 18}, {18, 24}, {24, 12},  {30, 42},    {48, 30},
                               {54, 6}, {66, 36}, {96, 72}, {150, 96}, {1080, 1920}};

TEST_F(RgaKernels, TwoThirdsOfATurnedPictureIsTheOnceRoundedBilinearFilter)
{
    // A turn onto two thirds of the turned size scales the picture, then turns it.
    for (const KernelCopy &copy : kCopies)
        for (const auto &side : kThirdsSides) {
            const int w = side[0], h = side[1];
            SCOPED_TRACE(::testing::Message() << copy.name << ", " << w << "x" << h);
            rga_test_plain_kernels(copy.plain);
            PaddedNv12 src(w, h, w + 4, h + 2), dst(h * 2 / 3, w * 2 / 3, h * 2 / 3 + 8, w * 2 / 3);
            src.fill_noise(static_cast<uint32_t>(w + h * 7));
            ASSERT_EQ(imrotate_t(src.image(), dst.image(), IM_HAL_TRANSFORM_ROT_90, 1),
                      IM_STATUS_SUCCESS);
            int wrong = 0;
            for (int plane = 0; plane < 3; ++plane) {
                const Plane scaled = thirds_reference(plane_of(src, plane));
                for (int y = 0; y < scaled.width; ++y) // the turned plane's rows
                    for (int x = 0; x < scaled.height; ++x) {
                        const uint8_t expected = scaled.at(y, scaled.height - 1 - x);
                        const uint8_t got = plane == 0 ? dst.y(x, y) : dst.uv(x, y, plane - 1);
                        wrong += got != expected;
                    }
            }
            EXPECT_EQ(wrong, 0);
            EXPECT_EQ(dst.markers_changed(), 0);
        }
}

TEST_F(RgaKernels, TwoThirdsBlendedBandByBandIsTheReferenceConverted)
{
    // The full-screen pass's case: a blend scales a picture of three halves the output's
    // size band by band on its way into the output; converted as libyuv converts.
    for (const KernelCopy &copy : kCopies)
        for (const auto &side : kThirdsSides) {
            const int w = side[0], h = side[1], ow = w * 2 / 3, oh = h * 2 / 3;
            SCOPED_TRACE(::testing::Message() << copy.name << ", " << w << "x" << h);
            rga_test_plain_kernels(copy.plain);
            PaddedNv12 src(w, h, w, h);
            src.fill_noise(static_cast<uint32_t>(w * 3 + h));
            BgraPicture out(ow, oh);
            ASSERT_EQ(imblend_t(src.image(), rga_buffer_t{}, out.image(), IM_ALPHA_BLEND_SRC, 1),
                      IM_STATUS_SUCCESS);
            const Plane luma = thirds_reference(plane_of(src, 0));
            const Plane cb = thirds_reference(plane_of(src, 1));
            const Plane cr = thirds_reference(plane_of(src, 2));
            std::vector<uint8_t> chroma(static_cast<size_t>(ow) * oh / 2);
            for (size_t i = 0; i < cb.samples.size(); ++i)
                chroma[2 * i] = cb.samples[i], chroma[2 * i + 1] = cr.samples[i];
            std::vector<uint8_t> expected(static_cast<size_t>(ow) * oh * 4);
            libyuv::NV12ToARGB(luma.samples.data(), ow, chroma.data(), ow, expected.data(), ow * 4,
                               ow, oh);
            EXPECT_EQ(std::memcmp(out.buffer.bytes(), expected.data(), expected.size()), 0);
        }
}

// How far a blended pixel is from the reference's; colours of a pixel that ends fully
// transparent do not count.
int over_distance(Bgra got, Bgra reference)
{
    return reference.a == 0 ? got.a : bgra_distance(got, reference);
}

// What the output holds where the UI is laid over it.
enum class Under { Opaque, Faint };

TEST_F(RgaKernels, SourceOverGivesTheReferenceInEveryKindOfPixelGroup)
{
    // The kernel tells groups of 16 pixels apart: clear, solid, mixed over an opaque
    // picture, mixed over anything else; rows whose length is not a whole number of
    // groups end pixel by pixel. Each row below is a run of such groups, shifted by a
    // few pixels from row to row so that groups straddle the runs.
    const Bgra clear_coloured{200, 100, 50, 0}, solid{10, 220, 30, 255};
    auto fg_at = [&](int x, int y) -> Bgra {
        const int run = (x + 3 * y) / 16 % 6;
        switch (run) {
        case 0: // clear, with colour left in it
            return clear_coloured;
        case 1:
            return solid;
        case 2: // solid but for one pixel, in a different place in every row
            return x % 16 == y * 5 % 16 ? Bgra{90, 90, 90, 254} : solid;
        case 3: // clear but for one pixel
            return x % 16 == (y * 7 + 9) % 16 ? Bgra{255, 255, 255, 1} : clear_coloured;
        case 4: // every level of alpha
            return Bgra{static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 11),
                        static_cast<uint8_t>(x + y), static_cast<uint8_t>(x * 37 + y * 5)};
        default: // half transparent, as a shaded bar
            return Bgra{0, 0, 0, 128};
        }
    };
    auto under_at = [&](Under under, int x, int y) -> Bgra {
        return {static_cast<uint8_t>(x * 3), static_cast<uint8_t>(y * 5), 77,
                under == Under::Opaque ? uint8_t{255} : static_cast<uint8_t>((x + y) % 3 * 100)};
    };
    const int widths[] = {1, 15, 16, 17, 33, 47, 100, 720};
    for (const KernelCopy &copy : kCopies)
        for (Under under : {Under::Opaque, Under::Faint})
            for (int w : widths) {
                SCOPED_TRACE(::testing::Message()
                             << copy.name << ", width " << w << " over "
                             << (under == Under::Opaque ? "an opaque picture" : "a faint one"));
                rga_test_plain_kernels(copy.plain);
                const int h = 16;
                BgraPicture fg(w, h), out(w, h);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        fg.at(x, y) = fg_at(x, y);
                        out.at(x, y) = under_at(under, x, y);
                    }
                ASSERT_EQ(
                    imblend_t(fg.image(), rga_buffer_t{}, out.image(), IM_ALPHA_BLEND_SRC_OVER, 1),
                    IM_STATUS_SUCCESS);
                int worst = 0, clear_touched = 0, solid_not_copied = 0;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        const Bgra f = fg_at(x, y), u = under_at(under, x, y), o = out.at(x, y);
                        worst = std::max(worst, over_distance(o, over_reference(f, u)));
                        clear_touched += f.a == 0 && bgra_distance(o, u) != 0;
                        solid_not_copied += f.a == 255 && bgra_distance(o, f) != 0;
                    }
                EXPECT_LE(worst, 1);
                EXPECT_EQ(clear_touched, 0);
                EXPECT_EQ(solid_not_copied, 0);
            }
}

TEST_F(RgaKernels, BothCopiesGiveTheSameBytes)
{
    // The full-screen composition at the panel's sizes, once with each copy.
    const int cam_w = 1920, cam_h = 1080, ow = 720, oh = 1280;
    PaddedNv12 camera(cam_w, cam_h, cam_w, cam_h), turned(cam_h, cam_w, cam_h, cam_w);
    camera.fill_noise(7);
    BgraPicture ui(ow, oh);
    Noise noise(11);
    for (int y = 0; y < oh; ++y)
        for (int x = 0; x < ow; ++x) {
            const uint8_t alpha = y < 300 ? 0 : y < 600 ? 255 : noise.next();
            ui.at(x, y) = {noise.next(), noise.next(), noise.next(), alpha};
        }
    std::vector<uint8_t> results[2];
    for (const KernelCopy &copy : kCopies) {
        rga_test_plain_kernels(copy.plain);
        BgraPicture out(ow, oh);
        ASSERT_EQ(imrotate_t(camera.image(), turned.image(), IM_HAL_TRANSFORM_ROT_90, 1),
                  IM_STATUS_SUCCESS);
        ASSERT_EQ(imblend_t(turned.image(), ui.image(), out.image(), IM_ALPHA_BLEND_DST_OVER, 1),
                  IM_STATUS_SUCCESS);
        results[copy.plain].assign(out.buffer.bytes(), out.buffer.bytes() + out.buffer.size());
    }
    EXPECT_TRUE(results[0] == results[1]);
}

} // namespace
