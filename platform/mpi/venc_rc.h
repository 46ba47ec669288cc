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

// Whether a channel's frame-rate control is on with rates it can use.
bool venc_rate_control_on(const VENC_FRAME_RATE_S &control);

struct VencFps {
    RK_U32 num = 0;
    RK_U32 den = 1;
};

// The rate a channel puts its pictures out at, which its stream says: with the
// frame-rate control on, its destination rate, or its source rate when the destination
// is not lower (the control drops nothing then); without it, the rate the record plans
// for, else the sensors' 30 a second.
VencFps venc_stream_rate(const VENC_FRAME_RATE_S &control, const VencRc &rc);
