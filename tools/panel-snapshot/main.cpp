// panel-snapshot [DISPLAY_FILE] OUT.png: the simulated panel's current picture as a PNG.
// Without DISPLAY_FILE the file named by PANEL_DISPLAY_FILE is read.

#include "snapshot.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    const char *display = argc == 3 ? argv[1] : std::getenv("PANEL_DISPLAY_FILE");
    if (argc < 2 || argc > 3 || display == nullptr) {
        std::fprintf(stderr, "usage: panel-snapshot [DISPLAY_FILE] OUT.png\n"
                             "  DISPLAY_FILE defaults to $PANEL_DISPLAY_FILE\n");
        return 2;
    }
    std::string error;
    if (panel_snapshot_write(display, argv[argc - 1], &error) != 0) {
        std::fprintf(stderr, "panel-snapshot: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
