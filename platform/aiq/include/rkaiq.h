#pragma once
// The camera engine's user API: the one header that the ISP module includes.
// Each family of operations has a header of its own.

#include "aiq_types.h"

#include "aiq_acp.h"
#include "aiq_camgroup.h"
#include "aiq_exp_sw.h"
#include "aiq_sharp.h"
#include "aiq_sysctl.h"
