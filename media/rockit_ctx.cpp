// The one media context record pointer of the process; the pipe set-up allocates the
// record on first use and never frees it.

#include "rockit_ctx.h"

ROCKIT_CTX_S *ctx = nullptr;
