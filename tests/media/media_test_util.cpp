#include "media_test_util.h"

#include "sandbox_root.h"

#include <cstdio>

std::string media_hex(RK_S32 code)
{
    char text[16];
    snprintf(text, sizeof(text), "%x", static_cast<unsigned>(code));
    return text;
}

int media_open_fd_count()
{
    return open_fd_count();
}
