#pragma once
// The viewer's window: the panel's frames scaled into it, the GPIO lamps beside,
// what is wrong said over the panel, and the mouse turned into touches.

#include <SDL.h>

#include "viewer_options.h"

// Runs until the window is closed (or SIGINT/SIGTERM). The renderer draws into
// `window`, which the viewer sizes to the panel.
void viewer_run(SDL_Window *window, SDL_Renderer *renderer, const ViewerOptions &opt);
