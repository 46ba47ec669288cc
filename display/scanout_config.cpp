// The configuration files and environment variables that steer the choice of
// connector, mode and scan-out size. Each file is read afresh on every use.

#include "scanout_internal.h"

#include "sysroot.h"

#include <climits>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

constexpr int kCfgTextSize = 256;

struct cfg_text {
    char text[kCfgTextSize];
};

// At most 255 bytes of the file, always zero-terminated; a missing or unreadable file
// reads as an empty text.
cfg_text read_cfg(const char *path)
{
    cfg_text cfg;
    memset(cfg.text, 0, sizeof(cfg.text));
    int fd = open(sysroot_path(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return cfg;
    if (read(fd, cfg.text, kCfgTextSize - 1) < 0)
        cfg.text[0] = '\0';
    close(fd);
    return cfg;
}

// A decimal int as strtol reads it, saturated to the int range.
bool parse_int(const char *text, const char **end, int *value)
{
    char *stop = NULL;
    long number = strtol(text, &stop, 10);
    if (stop == text)
        return false;
    *end = stop;
    *value = number > INT_MAX ? INT_MAX : number < INT_MIN ? INT_MIN : static_cast<int>(number);
    return true;
}

// "<width>x<height>" as the format "%dx%d" reads it: white space before each number,
// the 'x' right after the first.
bool parse_size(const char *text, int *width, int *height)
{
    const char *rest = NULL;
    int w = 0;
    int h = 0;
    if (!parse_int(text, &rest, &w) || *rest != 'x' || !parse_int(rest + 1, &rest, &h))
        return false;
    *width = w;
    *height = h;
    return true;
}

} // namespace

int drm_get_preferred_connector(void)
{
    const char *path = getenv("DRM_CONNECTOR_CFG_PATH");
    cfg_text cfg = read_cfg(path != NULL ? path : "/tmp/drm_connector.cfg");
    if (cfg.text[0] == '\0')
        return -1;
    const char *rest = NULL;
    int id = 0;
    return parse_int(cfg.text, &rest, &id) ? id : 0;
}

int drm_get_preferred_mode(int *width, int *height)
{
    cfg_text cfg = read_cfg("/tmp/drm_mode.cfg");
    return cfg.text[0] != '\0' && parse_size(cfg.text, width, height) ? 0 : -1;
}

int drm_get_preferred_fb_mode(int *width, int *height)
{
    const char *mode = getenv("LVGL_DRM_FB_MODE");
    return mode != NULL && parse_size(mode, width, height) ? 0 : -1;
}
