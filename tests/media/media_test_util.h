#pragma once
// Helpers shared by the media pipeline's tests.

#include "rockit.h"

#include <string>

// A private sandbox root for this test binary (PANEL_SYSROOT), made once, so no log
// level file of the machine applies.
const std::string &media_test_dir();

// Descriptors open in this process now.
int media_open_fd_count();

// Starts capturing standard output; media_stdout_end returns what was written.
void media_stdout_begin();
std::string media_stdout_end();

// Number of times `needle` occurs in `text`.
int media_count(const std::string &text, const std::string &needle);

// The error-code text as the modules print it with %x.
std::string media_hex(RK_S32 code);
