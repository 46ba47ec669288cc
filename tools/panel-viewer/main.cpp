// panel-viewer: shows the simulated panel's display file in a window, turns mouse
// presses, drags and releases into touch events for the panel program, and shows
// the levels of its GPIO output lines. Closing the window ends it.
//
//   panel-viewer [--display FILE] [--sysroot DIR] [--help]
//
// Defaults: $PANEL_DISPLAY_FILE and $PANEL_SYSROOT, as the panel program uses them.
// Exit status: 0 when the window was closed, 1 when no window could be opened, 2 for
// a wrong command line.

#include "display_drivers.h"
#include "viewer.h"
#include "viewer_options.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// SDL with a driver that really shows a window, or a message saying why not.
bool video_open(std::string *problem)
{
    std::string drivers = display_drivers(getenv("SDL_VIDEODRIVER"), getenv("DISPLAY"),
                                          getenv("WAYLAND_DISPLAY"), problem);
    if (drivers.empty())
        return false;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    if (SDL_Init(SDL_INIT_VIDEO) == 0)
        return true;
    const char *display = getenv("DISPLAY");
    *problem = std::string("cannot open a window on display \"") +
               (display != nullptr ? display : getenv("WAYLAND_DISPLAY")) + "\" (" +
               SDL_GetError() + ")";
    return false;
}

// Without a graphics card, SDL's GPU renderers run on a software GL that costs several
// times what SDL's own software renderer needs to scale one frame; with the window
// surface presented directly, the viewer stays at a few per cent of a core. The
// environment (SDL_RENDER_DRIVER, SDL_FRAMEBUFFER_ACCELERATION) still wins.
void choose_renderer()
{
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
}

} // namespace

int main(int argc, char **argv)
{
    ViewerOptions opt;
    std::string problem;
    switch (viewer_options_parse(argc, argv, &opt, &problem)) {
    case ViewerCommand::Help:
        fputs(kViewerUsage, stdout);
        return 0;
    case ViewerCommand::Bad:
        fprintf(stderr, "panel-viewer: %s\n%s", problem.c_str(), kViewerUsage);
        return 2;
    case ViewerCommand::Run:
        break;
    }
    if (!video_open(&problem)) {
        fprintf(stderr, "panel-viewer: %s\n", problem.c_str());
        return 1;
    }
    choose_renderer();
    SDL_Window *window = SDL_CreateWindow("camera panel", SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, 400, 400, 0);
    SDL_Renderer *renderer = window != nullptr ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    int status = 0;
    if (renderer == nullptr) {
        fprintf(stderr, "panel-viewer: cannot open a window: %s\n", SDL_GetError());
        status = 1;
    } else {
        viewer_run(window, renderer, opt);
    }
    if (renderer != nullptr)
        SDL_DestroyRenderer(renderer);
    if (window != nullptr)
        SDL_DestroyWindow(window);
    SDL_Quit();
    return status;
}
