// lvgl-snapshot OUT.png [WIDTH HEIGHT]: renders the sample screen with the
// LVGL stand-in and writes what the display received as a PNG.
#include "png_write.h"
#include "sample_screen.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Screen {
    int width;
    int height;
    std::vector<uint32_t> pixels;
};

void snapshot_flush(lv_disp_drv_t *drv, const lv_area_t *area, lv_color_t *px)
{
    auto *screen = static_cast<Screen *>(drv->user_data);
    for (lv_coord_t y = area->y1; y <= area->y2; y++) {
        for (lv_coord_t x = area->x1; x <= area->x2; x++)
            screen->pixels[static_cast<size_t>(y) * static_cast<size_t>(screen->width) +
                           static_cast<size_t>(x)] = (px++)->full;
    }
    lv_disp_flush_ready(drv);
}

int parse_size(const char *text, int fallback)
{
    if (text == nullptr)
        return fallback;
    int v = std::atoi(text);
    return v >= 64 && v <= 2047 ? v : fallback;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT.png [WIDTH HEIGHT]\n", argv[0]);
        return 2;
    }
    Screen screen{parse_size(argc > 2 ? argv[2] : nullptr, 480),
                  parse_size(argc > 3 ? argv[3] : nullptr, 320),
                  {}};
    screen.pixels.assign(static_cast<size_t>(screen.width) * static_cast<size_t>(screen.height), 0);
    std::vector<lv_color_t> buf(screen.pixels.size());

    lv_init();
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
    lv_refr_now(nullptr);
    lv_deinit();

    const auto width = static_cast<uint32_t>(screen.width);
    std::string err = png_write_bgra(
        argv[1], reinterpret_cast<const uint8_t *>(screen.pixels.data()), width,
        static_cast<uint32_t>(screen.height), width * sizeof(uint32_t), PngAlpha::Keep);
    if (!err.empty()) {
        std::fprintf(stderr, "lvgl-snapshot: %s\n", err.c_str());
        return 1;
    }
    std::printf("lvgl-snapshot: wrote %s (%dx%d)\n", argv[1], screen.width, screen.height);
    return 0;
}
