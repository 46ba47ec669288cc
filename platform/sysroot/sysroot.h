#pragma once
// Where the board's fixed paths live on this machine.
//
// The board code opens fixed paths ("/dev/input/event0", "/sys/class/gpio/export",
// "/tmp/rt_log_level"). On a PC the same code runs inside a sandbox root: when the
// environment variable PANEL_SYSROOT names a directory, every absolute board path is
// looked up under it; when it is unset or empty (the board), paths stay as they are.

#include <string>

// Returns `board_path` mapped under $PANEL_SYSROOT. A relative PANEL_SYSROOT is taken
// from the current directory; trailing slashes are ignored. Relative board paths and a
// null path are returned unchanged (empty for null). Reads the environment on every
// call, so tests may change it between calls; not to be called while another thread
// changes the environment.
std::string sysroot_path(const char *board_path);
