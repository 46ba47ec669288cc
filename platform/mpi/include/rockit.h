#pragma once
// The media framework (rockit) as the panel's code sees it: one header for the whole
// RK_MPI_ interface. A board build points this header at the vendor SDK's headers.

#include "mpi_types.h"
#include "mpi_errno.h"
#include "mpi_log.h"
#include "mpi_sys.h"
#include "mpi_mb.h"
#include "mpi_cal.h"
#include "mpi_vi.h"
#include "mpi_vo.h"
#include "mpi_vpss.h"
#include "mpi_venc.h"
