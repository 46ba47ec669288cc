#pragma once
// panel-viewer's command line.

#include <string>

struct ViewerOptions {
    std::string display_file; // the panel's display file
    std::string sysroot;      // sandbox root with the touch FIFO and the GPIO files
};

enum class ViewerCommand { Run, Help, Bad };

extern const char kViewerUsage[];

// Options from argv over the defaults $PANEL_DISPLAY_FILE and $PANEL_SYSROOT; for
// Bad, *problem says what is wrong.
ViewerCommand viewer_options_parse(int argc, char **argv, ViewerOptions *opt, std::string *problem);
