/*
 * Chooses the SDL video driver list for the viewer's window from three environment values. An
 * explicit SDL_VIDEODRIVER wins unchanged; otherwise X and Wayland displays add "x11" and
 * "wayland", and when neither exists the list is empty with a reason.
 */
#include "display_drivers.h"

namespace {

// Unset and empty values count the same.
bool set(const char *value)
{
    return value != nullptr && *value != '\0';
}

} // namespace

std::string display_drivers(const char *sdl_videodriver, const char *x_display,
                            const char *wayland_display, std::string *problem)
{
    if (set(sdl_videodriver))
        return sdl_videodriver; // asked for by name: the user knows what it shows
    std::string drivers;
    if (set(x_display))
        drivers = "x11";
    // With both displays set the result is "x11,wayland", X first.
    if (set(wayland_display))
        drivers += drivers.empty() ? "wayland" : ",wayland";
    if (drivers.empty())
        *problem = "no display to show the panel on: DISPLAY is not set (nor WAYLAND_DISPLAY)";
    return drivers;
}
