#pragma once
// Helpers shared by the media pipeline's tests.

#include "rockit.h"

#include <string>

// The error-code text as the modules print it with %x.
std::string media_hex(RK_S32 code);

// open_fd_count (sandbox_root.h) by the name the RTSP server's test calls it.
int media_open_fd_count();
