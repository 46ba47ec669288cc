#pragma once
// The panel's display file (see the simulated panel) as a PNG picture.

#include <string>

// Writes the frame now in the display file `display_path` as an 8-bit RGB PNG at
// `png_path`. Returns 0, or -1 with the reason in *error.
int panel_snapshot_write(const char *display_path, const char *png_path, std::string *error);
