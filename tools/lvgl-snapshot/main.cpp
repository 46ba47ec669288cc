// lvgl-snapshot OUT.png [WIDTH HEIGHT]: renders the sample screen with the
// LVGL stand-in and writes what the display received as a PNG.
#include "png_write.h"
#include "sample_screen.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The picture the display driver receives: width by height 32-bit pixels in rows, zero where
// nothing was flushed.
struct Screen {
    int width;
    int height;
    std::vector<uint32_t> pixels;
};

// LVGL's flush callback: px holds the area's pixels row by row, so it advances once per pixel
// while y and x walk the area's rows and columns into the matching screen positions.
void snapshot_flush(lv_disp_drv_t *drv, const lv_area_t *area, lv_color_t *px)
{
    auto *screen = static_cast<Screen *>(drv->user_data);
    for (lv_coord_t y = area->y1; y <= area->y2; y++) {
        for (lv_coord_t x = area->x1; x <= area->x2; x++)
            screen->pixels[static_cast<size_t>(y) * static_cast<size_t>(screen->width) +
                           static_cast<size_t>(x)] = (px++)->full;
    }
    // LVGL waits for this call before it reuses the draw buffer.
    lv_disp_flush_ready(drv);
}

// Smallest side accepted from the command line, in pixels.
constexpr int kMinSide = 64;
// The UI library's largest image.
constexpr int kMaxSide = 2047;

void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: lvgl-snapshot OUT.png [WIDTH HEIGHT]\n"
                 "Renders the UI library's sample screen (buttons normal, pressed and focused,\n"
                 "switches, a card, an image) with the default theme and writes it to OUT.png.\n"
                 "  WIDTH HEIGHT  the screen's size in pixels, each %d to %d (default 480 320)\n",
                 kMinSide, kMaxSide);
}

// A side of the screen from the command line; false (with a message) when it is no
// whole number the screen can have.
bool parse_side(const char *name, const char *text, int *side)
{
    // strtol in base 10; an empty string, trailing characters, an out-of-range error or a value
    // outside kMinSide..kMaxSide all fail: "480px" stops at 'p' and "63" is too small.
    char *end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || v < kMinSide || v > kMaxSide) {
        std::fprintf(stderr, "lvgl-snapshot: %s \"%s\" is not a whole number from %d to %d\n", name,
                     text, kMinSide, kMaxSide);
        return false;
    }
    *side = static_cast<int>(v);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        usage(stdout);
        return 0;
    }
    // Any other argument starting with '-' is an unknown option, exit status 2, so an output name
    // cannot begin with '-'.
    if (argc >= 2 && argv[1][0] == '-') {
        std::fprintf(stderr, "lvgl-snapshot: unknown option %s\n", argv[1]);
        usage(stderr);
        return 2;
    }
    // Either just OUT.png, or OUT.png with both sides; three or five arguments are usage errors.
    if (argc != 2 && argc != 4) {
        usage(stderr);
        return 2;
    }
    Screen screen{480, 320, {}};
    if (argc == 4 && (!parse_side("WIDTH", argv[2], &screen.width) ||
                      !parse_side("HEIGHT", argv[3], &screen.height)))
        return 2;
    // Zeroed first, so parts no flush covers are written as all-zero pixels.
    screen.pixels.assign(static_cast<size_t>(screen.width) * static_cast<size_t>(screen.height), 0);
    // The draw buffer holds as many pixels as the whole screen.
    std::vector<lv_color_t> buf(screen.pixels.size());

    lv_init();
    // Static because LVGL keeps pointers to the buffer descriptor and the driver after
    // registration.
    static lv_disp_draw_buf_t draw_buf;
    static lv_disp_drv_t drv;
    lv_disp_draw_buf_init(&draw_buf, buf.data(), nullptr, static_cast<uint32_t>(buf.size()));
    lv_disp_drv_init(&drv);
    drv.hor_res = screen.width;
    drv.ver_res = screen.height;
    drv.draw_buf = &draw_buf;
    drv.flush_cb = snapshot_flush;
    drv.user_data = &screen;
    lv_disp_drv_register(&drv);

    sample_screen_build();
    // Renders every display at once, so all flushes reach screen.pixels before lv_deinit.
    lv_refr_now(nullptr);
    lv_deinit();

    // Rows are packed, four bytes per pixel, so the stride is width times four.
    const auto width = static_cast<uint32_t>(screen.width);
    std::string err = png_write_bgra(
        argv[1], reinterpret_cast<const uint8_t *>(screen.pixels.data()), width,
        static_cast<uint32_t>(screen.height), width * sizeof(uint32_t), PngAlpha::Keep);
    // Exit status 1 when writing fails, 2 for command-line errors, 0 on success.
    if (!err.empty()) {
        std::fprintf(stderr, "lvgl-snapshot: %s\n", err.c_str());
        return 1;
    }
    std::printf("lvgl-snapshot: wrote %s (%dx%d)\n", argv[1], screen.width, screen.height);
    return 0;
}
