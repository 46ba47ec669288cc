// The ISP module as a C camera service uses it: its header compiled as C, its
// functions and values linked by their plain names, one camera brought up, a property
// set and read back through the store, and the camera taken down again.

#include "c_check.h"
#include "isp.h"

#include <string.h>

int main(void)
{
    C_CHECK_EQ(rk_isp_init(0, NULL), 0);
    C_CHECK_EQ(isp_check_cam_ctx(0), 0);
    C_CHECK(rkuvc_aiq_get_ctx(0) != NULL);
    C_CHECK(strcmp(g_iq_file_dir_, "/etc/iqfiles") == 0);
    C_CHECK_EQ(g_WDRMode[0], RK_AIQ_WORKING_MODE_NORMAL);

    C_CHECK_EQ(rk_isp_set_contrast(0, 70), 0);
    int contrast = -1;
    C_CHECK_EQ(rk_isp_get_contrast(0, &contrast), 0);
    C_CHECK_EQ(contrast, 70);
    // Camera 1 has no engine context: refused before anything is stored.
    C_CHECK_EQ(rk_isp_set_contrast(1, 30), -1);

    C_CHECK_EQ(rk_isp_deinit(0), 0);
    C_CHECK_EQ(isp_check_cam_ctx(0), -1);
    C_CHECK(rkuvc_aiq_get_ctx(0) == NULL);
    return 0;
}
