#pragma once
// Which of SDL's video drivers may open the viewer's window. Left to itself, SDL
// falls back to drivers that show nothing (offscreen, dummy) when the display cannot
// be opened, and the viewer would run on with no window at all.

#include <string>

// From the environment's values (null when unset): what SDL_VIDEODRIVER names when
// set, else "x11" for an X display and "wayland" for a Wayland one. Empty, with
// *problem saying why, when there is no display to open a window on.
std::string display_drivers(const char *sdl_videodriver, const char *x_display,
                            const char *wayland_display, std::string *problem);
