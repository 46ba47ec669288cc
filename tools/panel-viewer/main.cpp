// panel-viewer: shows the simulated panel's display file in a window, turns mouse
// presses, drags and releases into touch events for the panel program, and shows
// the levels of its GPIO output lines. Closing the window ends it.
//
//   panel-viewer [--display FILE] [--sysroot DIR]
//
// Defaults: $PANEL_DISPLAY_FILE and $PANEL_SYSROOT, as the panel program uses them.

#include "display_file.h"
#include "gpio_levels.h"
#include "gpio_panel.h"
#include "touch_writer.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Until the first frame tells otherwise, the simulated panel's default mode.
constexpr int kDefaultPanelW = 720;
constexpr int kDefaultPanelH = 1280;

struct Options {
    std::string display_file;
    std::string sysroot;
};

struct Viewer {
    SDL_Window *window = nullptr;
    SDL_Renderer *renderer = nullptr;
    SDL_Texture *texture = nullptr;
    int panel_w = 0, panel_h = 0; // panel pixels
    SDL_Rect panel_rect{};        // where the panel is drawn, in window pixels
    uint64_t shown_counter = UINT64_MAX;
    bool pressed = false;
    bool dirty = true; // something to draw anew
};

const char *env_or_empty(const char *name)
{
    const char *v = getenv(name);
    return v != nullptr ? v : "";
}

bool parse_options(int argc, char **argv, Options *opt)
{
    opt->display_file = env_or_empty("PANEL_DISPLAY_FILE");
    opt->sysroot = env_or_empty("PANEL_SYSROOT");
    for (int i = 1; i < argc; i++) {
        bool has_value = i + 1 < argc;
        if (strcmp(argv[i], "--display") == 0 && has_value)
            opt->display_file = argv[++i];
        else if (strcmp(argv[i], "--sysroot") == 0 && has_value)
            opt->sysroot = argv[++i];
        else
            return false;
    }
    return !opt->display_file.empty() && !opt->sysroot.empty();
}

// Sizes the window for a panel of w x h, scaled down to fit the screen.
void viewer_layout(Viewer *v, int w, int h)
{
    v->panel_w = w;
    v->panel_h = h;
    SDL_Rect usable{0, 0, w + kGpioPanelWidth, h};
    SDL_GetDisplayUsableBounds(0, &usable);
    double scale = std::min({1.0, (usable.w - kGpioPanelWidth - 16.0) / w, (usable.h - 48.0) / h});
    scale = std::max(scale, 0.1);
    v->panel_rect = SDL_Rect{0, 0, std::max(1, int(w * scale)), std::max(1, int(h * scale))};
    SDL_SetWindowSize(v->window, v->panel_rect.w + kGpioPanelWidth, std::max(v->panel_rect.h, 200));
    SDL_SetWindowPosition(v->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

void viewer_upload(Viewer *v, const DisplayFrame &f)
{
    int w = static_cast<int>(f.width), h = static_cast<int>(f.height);
    if (w != v->panel_w || h != v->panel_h || v->texture == nullptr) {
        if (v->texture != nullptr)
            SDL_DestroyTexture(v->texture);
        // ARGB8888 is B, G, R, A in memory on this little-endian machine.
        v->texture = SDL_CreateTexture(v->renderer, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_STREAMING, w, h);
        SDL_SetTextureBlendMode(v->texture, SDL_BLENDMODE_NONE);
        viewer_layout(v, w, h);
        v->shown_counter = UINT64_MAX;
    }
    if (f.counter != v->shown_counter && v->texture != nullptr) {
        SDL_UpdateTexture(v->texture, nullptr, f.pixels, static_cast<int>(f.stride));
        v->shown_counter = f.counter;
        v->dirty = true;
    }
}

void viewer_draw(Viewer *v, const std::array<int, 3> &levels)
{
    SDL_SetRenderDrawColor(v->renderer, 40, 40, 40, 255);
    SDL_RenderClear(v->renderer);
    if (v->texture != nullptr)
        SDL_RenderCopy(v->renderer, v->texture, nullptr, &v->panel_rect);
    SDL_Rect side{v->panel_rect.w, 0, kGpioPanelWidth, std::max(v->panel_rect.h, 200)};
    gpio_panel_draw(v->renderer, side, levels);
    SDL_RenderPresent(v->renderer);
}

void viewer_title(Viewer *v, const std::array<int, 3> &levels)
{
    std::string title = "camera panel";
    for (size_t i = 0; i < levels.size(); i++) {
        title += "  GPIO" + std::to_string(kPanelGpioLines[i]) + "=" +
                 (levels[i] < 0 ? std::string("?") : std::to_string(levels[i]));
    }
    SDL_SetWindowTitle(v->window, title.c_str());
}

// Window pixel to panel pixel, clamped to the panel.
SDL_Point panel_point(const Viewer &v, int wx, int wy)
{
    int x = (wx - v.panel_rect.x) * v.panel_w / v.panel_rect.w;
    int y = (wy - v.panel_rect.y) * v.panel_h / v.panel_rect.h;
    return SDL_Point{std::clamp(x, 0, v.panel_w - 1), std::clamp(y, 0, v.panel_h - 1)};
}

// False once the window is closed.
bool handle_event(const SDL_Event &e, Viewer *v, TouchWriter *touch)
{
    switch (e.type) {
    case SDL_QUIT:
        return false;
    case SDL_WINDOWEVENT:
        v->dirty = true;
        break;
    case SDL_MOUSEBUTTONDOWN: {
        SDL_Point at{e.button.x, e.button.y};
        if (e.button.button == SDL_BUTTON_LEFT && SDL_PointInRect(&at, &v->panel_rect)) {
            SDL_Point p = panel_point(*v, at.x, at.y);
            touch->press(p.x, p.y);
            v->pressed = true;
        }
        break;
    }
    case SDL_MOUSEMOTION:
        if (v->pressed) {
            SDL_Point p = panel_point(*v, e.motion.x, e.motion.y);
            touch->move(p.x, p.y);
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && v->pressed) {
            touch->release();
            v->pressed = false;
        }
        break;
    default:
        break;
    }
    return true;
}

void viewer_run(Viewer *v, const Options &opt)
{
    DisplayFile display(opt.display_file);
    TouchWriter touch(opt.sysroot + "/dev/input/event0");
    std::array<int, 3> titled{-2, -2, -2};
    uint32_t drawn_at = 0;
    bool running = true;
    while (running) {
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, 15)) {
            do
                running = handle_event(e, v, &touch) && running;
            while (SDL_PollEvent(&e));
        }
        touch.pump();
        DisplayFrame frame;
        if (display.refresh(&frame))
            viewer_upload(v, frame);
        std::array<int, 3> levels = gpio_levels_read(opt.sysroot);
        if (levels != titled) {
            viewer_title(v, levels);
            titled = levels;
            v->dirty = true;
        }
        // Also now and then: a window manager may resize or uncover the window
        // without telling.
        uint32_t now = SDL_GetTicks();
        if (v->dirty || now - drawn_at >= 250) {
            viewer_draw(v, levels);
            drawn_at = now;
        }
        v->dirty = false;
    }
}

} // namespace

int main(int argc, char **argv)
{
    Options opt;
    if (!parse_options(argc, argv, &opt)) {
        fprintf(stderr, "usage: panel-viewer [--display FILE] [--sysroot DIR]\n"
                        "  (defaults: $PANEL_DISPLAY_FILE and $PANEL_SYSROOT; both needed)\n");
        return 2;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "panel-viewer: %s\n", SDL_GetError());
        return 1;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    Viewer v;
    v.window = SDL_CreateWindow("camera panel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 400,
                                400, 0);
    v.renderer = v.window != nullptr ? SDL_CreateRenderer(v.window, -1, 0) : nullptr;
    int status = 0;
    if (v.renderer == nullptr) {
        fprintf(stderr, "panel-viewer: %s\n", SDL_GetError());
        status = 1;
    } else {
        viewer_layout(&v, kDefaultPanelW, kDefaultPanelH);
        viewer_run(&v, opt);
    }
    if (v.texture != nullptr)
        SDL_DestroyTexture(v.texture);
    if (v.renderer != nullptr)
        SDL_DestroyRenderer(v.renderer);
    if (v.window != nullptr)
        SDL_DestroyWindow(v.window);
    SDL_Quit();
    return status;
}
