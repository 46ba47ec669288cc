#pragma once
// Helpers shared by the media pipeline's tests.

#include "rockit.h"

#include <string>

// The error-code text as the modules print it with %x.
std::string media_hex(RK_S32 code);
