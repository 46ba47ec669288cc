// Speed of the LVGL stand-in on the panel's 720x1280 screen:
//   lvgl_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// Goals: a full redraw of the preview-like screen under 8 ms; a timer-handler
// call with nothing to redraw under 20 us.
#include "bench_args.h"
#include "lvgl.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Portrait screen: 720 × 1280 = 921,600 pixels in each buffer below.
constexpr lv_coord_t panel_w = 720;
constexpr lv_coord_t panel_h = 1280;

// The display port's share: one full-screen draw buffer, each flushed area
// copied row by row into the UI buffer.
struct Panel {
    // draw is LVGL's render target, large enough for the whole screen in one flush. ui receives
    // the flushed pixels, and bg_pixels backs the image, all zero so fully transparent.
    std::vector<lv_color_t> draw;
    std::vector<uint32_t> ui;
    std::vector<uint32_t> bg_pixels;
    lv_img_dsc_t bg{};
    lv_disp_draw_buf_t draw_buf{};
    lv_disp_drv_t drv{};
    lv_indev_drv_t touch{};
    lv_disp_t *disp = nullptr;

    Panel();
    // Deinitialising lets the next benchmark's Panel call lv_init afresh.
    ~Panel() { lv_deinit(); }
};

void panel_flush(lv_disp_drv_t *drv, const lv_area_t *area, lv_color_t *px)
{
    auto *panel = static_cast<Panel *>(drv->user_data);
    // Inclusive bounds: x1 = 10, x2 = 129 gives 120 pixels. Copying w * 4 bytes presumes a 4-byte
    // lv_color_t matching the uint32_t rows of ui.
    size_t w = static_cast<size_t>(area->x2 - area->x1 + 1);
    for (lv_coord_t y = area->y1; y <= area->y2; y++) {
        // The destination row starts at y * 720 + x1. The source advances by w because the area's
        // rows lie packed in the draw buffer.
        std::memcpy(&panel->ui[static_cast<size_t>(y) * panel_w + static_cast<size_t>(area->x1)],
                    px, w * 4);
        px += w;
    }
    // Without this, LVGL keeps waiting for the single draw buffer to be released.
    lv_disp_flush_ready(drv);
}

void touch_released(lv_indev_drv_t *drv, lv_indev_data_t *data)
{
    (void)drv;
    // The pointer always reads as released, so input handling never triggers presses.
    data->state = LV_INDEV_STATE_RELEASED;
}

// The preview: see-through panel, full-screen transparent image, four buttons.
void preview_like_build(Panel &p)
{
    // Screen-sized panel with zero colour for background and border and no corner radius.
    lv_obj_t *panel = lv_obj_create(lv_scr_act());
    lv_obj_set_size(panel, panel_w, panel_h);
    lv_obj_align(panel, LV_ALIGN_TOP_LEFT, 0, 0);
    lv_color_t zero;
    zero.full = 0;
    lv_obj_set_style_bg_color(panel, zero, 0);
    lv_obj_set_style_border_color(panel, zero, 0);
    lv_obj_set_style_radius(panel, 0, 0);
    // The image becomes the screen's second child, which BM_ButtonPressRedraw relies on.
    lv_obj_t *img = lv_img_create(lv_scr_act());
    lv_img_set_src(img, &p.bg);
    const struct {
        const char *text;
        lv_coord_t w;
        lv_coord_t x;
    } buttons[] = {
        {"Switch", 120, 10}, {"setting", 120, 140}, {"LED", 90, 270}, {"RELAY", 90, 370}};
    for (const auto &b : buttons) {
        lv_obj_t *btn = lv_btn_create(img);
        lv_obj_set_style_outline_color(btn, lv_color_hex(0xFF0000),
                                       LV_PART_MAIN | LV_STATE_FOCUS_KEY);
        lv_obj_set_size(btn, b.w, 50);
        // Each button sits 10 px above the bottom; its offset and width put it in its own span:
        // 10–130, 140–260, 270–360 and 370–460.
        lv_obj_align(btn, LV_ALIGN_BOTTOM_LEFT, b.x, -10);
        lv_obj_t *label = lv_label_create(btn);
        lv_label_set_text(label, b.text);
        lv_obj_center(label);
    }
}

// The vectors are sized in the initialiser list, before lv_init and the buffer setup use them.
Panel::Panel()
    : draw(static_cast<size_t>(panel_w * panel_h)), ui(static_cast<size_t>(panel_w * panel_h)),
      bg_pixels(static_cast<size_t>(panel_w * panel_h), 0)
{
    lv_init();
    bg.header.cf = LV_IMG_CF_TRUE_COLOR_ALPHA;
    bg.header.w = panel_w;
    bg.header.h = panel_h;
    // Size in bytes: 921,600 pixels × 4 = 3,686,400.
    bg.data_size = static_cast<uint32_t>(bg_pixels.size() * 4);
    bg.data = reinterpret_cast<const uint8_t *>(bg_pixels.data());
    // No second buffer: rendering waits for each flush to finish. The size is given in pixels.
    lv_disp_draw_buf_init(&draw_buf, draw.data(), nullptr, static_cast<uint32_t>(draw.size()));
    lv_disp_drv_init(&drv);
    drv.hor_res = panel_w;
    drv.ver_res = panel_h;
    drv.draw_buf = &draw_buf;
    drv.flush_cb = panel_flush;
    // panel_flush finds this Panel through user_data, so it must stay at this address while LVGL
    // runs.
    drv.user_data = this;
    disp = lv_disp_drv_register(&drv);
    lv_indev_drv_init(&touch);
    touch.type = LV_INDEV_TYPE_POINTER;
    touch.read_cb = touch_released;
    lv_indev_drv_register(&touch);
    // The screen is drawn once here, so the benchmarks begin with nothing left to redraw.
    preview_like_build(*this);
    lv_refr_now(disp);
}

void BM_FullRedrawPreviewLike(benchmark::State &state)
{
    Panel p;
    for (auto _ : state) {
        // Invalidating the whole screen forces each refresh to redraw all 720 × 1280 pixels.
        lv_obj_invalidate(lv_scr_act());
        lv_refr_now(p.disp);
    }
    // Keeps the flushed pixels observable so the copies are not dropped.
    benchmark::DoNotOptimize(p.ui.data());
}
BENCHMARK(BM_FullRedrawPreviewLike)->Unit(benchmark::kMillisecond);

void BM_IdleTimerHandler(benchmark::State &state)
{
    Panel p;
    for (auto _ : state) {
        lv_tick_inc(5); // the UI loop's step: every sixth call reads input and checks for redraws
        benchmark::DoNotOptimize(lv_timer_handler());
    }
}
BENCHMARK(BM_IdleTimerHandler)->Unit(benchmark::kMicrosecond);

void BM_IdleTimerHandlerAllDue(benchmark::State &state)
{
    Panel p;
    for (auto _ : state) {
        lv_tick_inc(LV_DISP_DEF_REFR_PERIOD); // input read and refresh check on every call
        benchmark::DoNotOptimize(lv_timer_handler());
    }
}
BENCHMARK(BM_IdleTimerHandlerAllDue)->Unit(benchmark::kMicrosecond);

void BM_ButtonPressRedraw(benchmark::State &state)
{
    Panel p;
    // Child 1 of the screen is the image; its child 0 is the "Switch" button.
    lv_obj_t *btn = lv_obj_get_child(lv_obj_get_child(lv_scr_act(), 1), 0);
    for (auto _ : state) {
        // Pressing and releasing each invalidate only the button's area, giving two partial
        // redraws per iteration.
        lv_obj_add_state(btn, LV_STATE_PRESSED);
        lv_refr_now(p.disp);
        lv_obj_clear_state(btn, LV_STATE_PRESSED);
        lv_refr_now(p.disp);
    }
}
BENCHMARK(BM_ButtonPressRedraw)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    bench_initialize(argc, argv, {},
                     "usage: lvgl_bench [benchmark flags]\n\n"
                     "The LVGL stand-in on the panel's 720x1280 screen: a full redraw of a\n"
                     "preview-like screen (goal under 8 ms) and a timer-handler call with\n"
                     "nothing to redraw (goal under 20 us). For steady figures:\n"
                     "  lvgl_bench --benchmark_repetitions=5 "
                     "--benchmark_report_aggregates_only=true\n\n");
    bench_run();
    return 0;
}
