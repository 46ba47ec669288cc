/*
 * Prints scanout-demo's usage text. A fixed description comes first, then either the
 * simulated-device settings or the libdrm device notes, chosen by the flag passed in. The scanout
 * module's settings shared by both builds come last.
 */
#include "demo_usage.h"

namespace {

constexpr char kWhat[] =
    "Draws a moving test picture on the DRM output through the scanout module: colour\n"
    "bars, a moving box and the frame number, 60 frames a second; the screen goes dark\n"
    "for one second in every five. Ctrl-C (SIGINT) ends it with status 0; status 1\n"
    "when the output cannot be set up (its reason on standard error).\n";

// Every block after the first opens with its own newline, so joining them puts one blank line
// between sections.
constexpr char kSimulated[] =
    "\n"
    "This build runs on the simulated DRM device:\n"
    "  PANEL_SYSROOT         sandbox root that holds the device (dev/dri/card0) and the\n"
    "                        files below; without it there is no device\n"
    "  PANEL_DISPLAY_FILE    display file that shows what the plane shows (see it with\n"
    "                        panel-viewer or panel-snapshot); unset, nothing is shown\n"
    "  PANEL_DRM_CONNECTORS  the device's connectors: ';' between connectors, ',' between\n"
    "                        modes <width>x<height>, an empty entry for a disconnected\n"
    "                        one; default '1280x720;1920x1080,1280x800,1280x720'. While\n"
    "                        one program uses a sandbox's device, another with other\n"
    "                        connectors is refused it\n";

// Printed instead of kSimulated when simulated is false.
constexpr char kLibdrm[] =
    "\n"
    "This build runs on a real DRM device through libdrm: /dev/dri/card0, opened by a\n"
    "user allowed to, with no display server holding the device. PANEL_SYSROOT, when\n"
    "set, moves that path and the files below under it.\n";

// Printed in both builds, after the device-specific block.
constexpr char kModule[] =
    "\n"
    "Settings of the scanout module, as on the board:\n"
    "  /tmp/drm_connector.cfg  connector id to prefer (DRM_CONNECTOR_CFG_PATH moves it)\n"
    "  /tmp/drm_mode.cfg       mode <width>x<height> to prefer; default 1920x1080\n"
    "  LVGL_DRM_FB_MODE        scan-out size <width>x<height>, kept within the mode\n"
    "  MJPG_DRM_DEBUG          set (to any value): debug lines on standard output\n";

} // namespace

void demo_usage_print(FILE *out, const char *program, bool simulated)
{
    // The program name is the only real format argument. The blocks go through %s, so their text
    // is printed as it stands and never read as a format.
    std::fprintf(out, "usage: %s [--help]\n%s%s%s", program, kWhat,
                 simulated ? kSimulated : kLibdrm, kModule);
}
