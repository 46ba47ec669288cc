/*
 * Formats an error code as lowercase hex, as the modules print it.
 */
#include "media_test_util.h"

#include <cstdio>

std::string media_hex(RK_S32 code)
{
    char text[16];
    snprintf(text, sizeof(text), "%x", static_cast<unsigned>(code));
    return text;
}
