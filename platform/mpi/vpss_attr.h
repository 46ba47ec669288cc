#pragma once
// Checks of a processing group's and its channels' attributes.

#include "mpi_vpss.h"

// Why a group cannot be created with `attr`, or RK_SUCCESS.
RK_S32 vpss_grp_attr_check(const VPSS_GRP_ATTR_S &attr);

// Why a channel of a group with `grp` cannot take `attr`, or RK_SUCCESS.
RK_S32 vpss_chn_attr_check(const VPSS_CHN_ATTR_S &attr, const VPSS_GRP_ATTR_S &grp);
