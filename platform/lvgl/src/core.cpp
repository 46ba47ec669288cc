// Bring-up and tear-down of the library as a whole.
#include "lv_internal.h"

#include <cstdlib>

namespace {
bool initialized = false;
}

void lv_init(void)
{
    if (initialized)
        return;
    // Text is part of every screen; without the font the UI would be blank, so
    // the process stops here with the reason (font_load printed it).
    if (!font_load())
        std::exit(EXIT_FAILURE);
    initialized = true;
}

void lv_deinit(void)
{
    disp_delete_all();
    indev_delete_all();
    group_delete_all();
    timer_delete_all();
    font_unload();
    initialized = false;
}

bool lv_is_initialized(void)
{
    return initialized;
}
