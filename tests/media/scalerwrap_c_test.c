// The processing-group wrapper as a C driver uses it: its header compiled as C, its
// functions linked by their plain names, a group of two channels brought up from a
// context record and taken down again on the media framework stand-in.

#include "c_check.h"
#include "media_framework.h"
#include "scalerwrap.h"

#include <string.h>

int main(void)
{
    C_CHECK_EQ(test_framework_start(), RK_SUCCESS);
    ROCKIT_CTX_S record;
    memset(&record, 0, sizeof(record));
    record.vpss.grp_id = 1;
    record.vpss.chn_num = 2;
    record.vpss.width = 1280;
    record.vpss.height = 720;
    C_CHECK_EQ(rockit_init_vpss(&record), 0);
    C_CHECK_EQ(rockit_create_vpss(&record.vpss), 0);

    VPSS_CHN_ATTR_S attr;
    memset(&attr, 0, sizeof(attr));
    C_CHECK_EQ(RK_MPI_VPSS_GetChnAttr(1, 1, &attr), RK_SUCCESS);
    C_CHECK_EQ(attr.u32Width, 1280);
    C_CHECK_EQ(attr.u32Height, 720);
    // The group exists now: a second creation is the framework's refusal, unchanged.
    C_CHECK_EQ(rockit_create_vpss(&record.vpss), RK_ERR_VPSS_EXIST);

    C_CHECK_EQ(rockit_destroy_vpss(&record.vpss), 0);
    C_CHECK(RK_MPI_VPSS_GetChnAttr(1, 1, &attr) != RK_SUCCESS);
    record.vpss.chn_num = 5;
    C_CHECK_EQ(rockit_create_vpss(&record.vpss), RK_ERR_VPSS_ILLEGAL_PARAM);
    C_CHECK_EQ(test_framework_stop(), RK_SUCCESS);
    return 0;
}
