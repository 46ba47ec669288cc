// The scanout module as a C client (an LVGL display driver) uses it: its header
// compiled as C, its functions linked by their plain names, on the simulated KMS
// device in a private sandbox root: set-up, a drawn frame shown on the plane, the
// screen off and on, teardown.

#define _GNU_SOURCE
#include "c_check.h"
#include "scanout.h"

#include <ftw.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int remove_entry(const char *path, const struct stat *st, int flag, struct FTW *ftw)
{
    (void)st, (void)flag, (void)ftw;
    return remove(path);
}

// The first pixel of the simulated panel's display file: the 64-byte header, then
// B, G, R, A; 0 when the file holds no picture.
static uint32_t shown_first_pixel(const char *display_file)
{
    unsigned char bytes[68] = {0};
    FILE *file = fopen(display_file, "rb");
    if (file == NULL)
        return 0;
    size_t got = fread(bytes, 1, sizeof(bytes), file);
    fclose(file);
    if (got != sizeof(bytes) || memcmp(bytes, "PANELFB1", 8) != 0)
        return 0;
    return (uint32_t)bytes[64] | (uint32_t)bytes[65] << 8 | (uint32_t)bytes[66] << 16 |
           (uint32_t)bytes[67] << 24;
}

int main(void)
{
    char root[] = "/tmp/scanout_c_test.XXXXXX";
    C_CHECK(mkdtemp(root) != NULL);
    C_CHECK_EQ(setenv("PANEL_SYSROOT", root, 1), 0);
    char display_file[sizeof(root) + 16];
    snprintf(display_file, sizeof(display_file), "%s/panel.fb", root);
    C_CHECK_EQ(setenv("PANEL_DISPLAY_FILE", display_file, 1), 0);

    C_CHECK_EQ(drm_init(32, 0), 0);
    int width = 0, height = 0;
    getdrmresolve(&width, &height);
    C_CHECK(width > 0 && height > 0);
    int stride = getdrmwstride();
    C_CHECK(stride >= width);

    struct drm_bo *bo = getdrmdisp();
    C_CHECK(bo != NULL && bo->ptr != NULL);
    uint32_t *pixels = (uint32_t *)bo->ptr;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[(size_t)y * (size_t)stride + (size_t)x] = 0xFF2040C0u;
    setdrmdisp(bo);
    C_CHECK_EQ(shown_first_pixel(display_file), 0xFF2040C0u);

    C_CHECK_EQ(drm_screen_off(), 0);
    C_CHECK_EQ(drm_screen_off(), -1);
    C_CHECK_EQ(drm_screen_on(), 0);
    C_CHECK_EQ(drm_deinit(), 0);
    // Without a device the display API writes and shows nothing.
    C_CHECK(getdrmdisp() == NULL);

    C_CHECK_EQ(nftw(root, remove_entry, 8, FTW_DEPTH | FTW_PHYS), 0);
    return 0;
}
