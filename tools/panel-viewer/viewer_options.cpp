/*
 * Reads the command line: the environment gives defaults, --display and --sysroot override them in
 * order so a repeated option's last value wins, help returns as soon as it is reached, and a final
 * check demands that both values are non-empty.
 */
#include "viewer_options.h"

#include <cstdlib>
#include <cstring>

const char kViewerUsage[] =
    "usage: panel-viewer [--display FILE] [--sysroot DIR]\n"
    "Shows the simulated panel's display file in a window; mouse presses, drags and\n"
    "releases become touches in DIR/dev/input/event0; the lamps beside the panel show\n"
    "GPIO 117 (LED), 121 (LED inverse) and 145 (RELAY) from DIR/sys/class/gpio.\n"
    "  --display FILE  display file (default: $PANEL_DISPLAY_FILE)\n"
    "  --sysroot DIR   sandbox root (default: $PANEL_SYSROOT)\n"
    "  -h, --help      this text\n";

namespace {

std::string env_or_empty(const char *name)
{
    const char *v = getenv(name);
    return v != nullptr ? v : "";
}

} // namespace

ViewerCommand viewer_options_parse(int argc, char **argv, ViewerOptions *opt, std::string *problem)
{
    opt->display_file = env_or_empty("PANEL_DISPLAY_FILE");
    opt->sysroot = env_or_empty("PANEL_SYSROOT");
    for (int i = 1; i < argc; i++) {
        // An option in last place has no value and is reported as bad rather than read past the
        // end of argv.
        bool has_value = i + 1 < argc;
        // Help wins only if reached before a bad argument: "--bogus --help" is Bad.
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0)
            return ViewerCommand::Help;
        if (strcmp(argv[i], "--display") == 0 && has_value) {
            opt->display_file = argv[++i];
        } else if (strcmp(argv[i], "--sysroot") == 0 && has_value) {
            opt->sysroot = argv[++i];
        } else {
            *problem = std::string("unknown option or missing value: ") + argv[i];
            return ViewerCommand::Bad;
        }
    }
    // Only the first missing value is reported, the display file before the sandbox root.
    if (opt->display_file.empty())
        *problem = "no display file: give --display FILE or set PANEL_DISPLAY_FILE";
    else if (opt->sysroot.empty())
        *problem = "no sandbox root: give --sysroot DIR or set PANEL_SYSROOT";
    // Relies on *problem arriving empty, as main passes it.
    return problem->empty() ? ViewerCommand::Run : ViewerCommand::Bad;
}
