#pragma once
// The rate-control record of a channel, read the same way by every codec.

#include "mpi_venc.h"

enum class VencRcKind { Cbr, Vbr, Avbr, FixQp };

// A rate-control record flattened: the members that the mode has, 0 for the others.
struct VencRc {
    VencRcKind kind = VencRcKind::Cbr;
    RK_CODEC_ID_E codec = RK_VIDEO_ID_Unused; // the codec the mode belongs to
    RK_U32 gop = 0;                           // 0 for MJPEG
    RK_U32 fps_num = 0;                       // planned rate, 0: the pictures' own
    RK_U32 fps_den = 0;
    RK_U32 bit_rate = 0; // kbit/s
    RK_U32 max_bit_rate = 0;
    RK_U32 stat_time = 0;
    RK_U32 qp_i = 0, qp_p = 0, qp_b = 0; // fixed QP; qp_i is the Q factor for MJPEG
};

// False for a mode that does not exist.
bool venc_rc_read(const VENC_RC_ATTR_S &rc, VencRc *out);

// RK_SUCCESS, or why the record cannot drive a channel of `codec` (JPEG channels take
// the MJPEG modes).
RK_S32 venc_rc_check(const VENC_RC_ATTR_S &rc, RK_CODEC_ID_E codec);

// The GOP to encode with: the record's, 60 when it has none.
RK_U32 venc_rc_gop(const VencRc &rc);
