#pragma once
// The camera engine's user API: the one header that the ISP module includes.
// Each family of operations has a header of its own.

#include "aiq_types.h"

#include "aiq_acp.h"
#include "aiq_acsm.h"
#include "aiq_adrc.h"
#include "aiq_af.h"
#include "aiq_aldch.h"
#include "aiq_anr.h"
#include "aiq_awb.h"
#include "aiq_camgroup.h"
#include "aiq_exp_lin.h"
#include "aiq_exp_sw.h"
#include "aiq_mirror_flip.h"
#include "aiq_sharp.h"
#include "aiq_sysctl.h"
