// panel-snapshot [DISPLAY_FILE] OUT.png: the simulated panel's current picture as a PNG.
// Without DISPLAY_FILE the file named by PANEL_DISPLAY_FILE is read.

#include "snapshot.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void usage(FILE *to)
{
    std::fputs("usage: panel-snapshot [DISPLAY_FILE] OUT.png\n"
               "Writes the simulated panel's current picture, read whole from its display\n"
               "file, to OUT.png.\n"
               "  DISPLAY_FILE  the display file (default: $PANEL_DISPLAY_FILE)\n",
               to);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        usage(stdout);
        return 0;
    }
    const char *display = argc == 3 ? argv[1] : std::getenv("PANEL_DISPLAY_FILE");
    if (argc < 2 || argc > 3 || display == nullptr) {
        usage(stderr);
        return 2;
    }
    std::string error;
    if (panel_snapshot_write(display, argv[argc - 1], &error) != 0) {
        std::fprintf(stderr, "panel-snapshot: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
