// The property key scheme and the getter and storing steps of every property.

#include "isp_internal.h"

#include <cstdio>

// Formats key_format with cam_id as its only argument into a zero-filled key. snprintf is given
// one byte less than the buffer, so the last byte always stays zero, and a longer key is cut short
// rather than overflowing.
isp_key isp_format_key(const char *key_format, int cam_id)
{
    isp_key key = {};
    std::snprintf(key.text, sizeof(key.text) - 1, key_format, cam_id);
    return key;
}

// Returns -1 without touching *value when the camera context check fails. Otherwise it stores
// whatever the parameter store holds, and a key that is missing reads as -1.
int isp_get_int(int cam_id, const char *key_format, int *value)
{
    if (isp_check_cam_ctx(cam_id) != 0)
        return -1;
    *value = rk_param_get_int(isp_format_key(key_format, cam_id).text, -1);
    return 0;
}

// The fallback goes to the parameter store unchanged, so a missing key yields the caller's own
// pointer.
int isp_get_string(int cam_id, const char *key_format, const char **value, const char *fallback)
{
    if (isp_check_cam_ctx(cam_id) != 0)
        return -1;
    *value = rk_param_get_string(isp_format_key(key_format, cam_id).text, fallback);
    return 0;
}

// Neither store call checks the camera context the way the getters do.
void isp_store_int(int cam_id, const char *key_format, int value)
{
    rk_param_set_int(isp_format_key(key_format, cam_id).text, value);
}

void isp_store_string(int cam_id, const char *key_format, const char *value)
{
    rk_param_set_string(isp_format_key(key_format, cam_id).text, value);
}
