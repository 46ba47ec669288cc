#pragma once
// Processing group: brings one VPSS group with up to four channels up from a
// VPSS_CTX_S and down again. Object module; nothing in the panel links it.
//
// The driver fills grp_id, chn_num (0 to 4; channel i has id i), width and height (the
// input picture's size), and has initialised the media framework. Each operation
// returns 0 or the media framework's code of the first failing call, unchanged; it logs
// nothing and undoes nothing that succeeded before the failure. Calling order:
// rockit_init_vpss, rockit_create_vpss, later rockit_destroy_vpss with the same
// context. Caller's thread; no lock, no state of its own.

#include "rockit_ctx.h"

// Writes the defaults into record->vpss: the group takes NV12 pictures up to 4096x4096
// at any frame rate, uncompressed; each of the first chn_num channels (at most four)
// makes pictures of the input's size (width x height), neither mirrored nor flipped, at
// the input's frame rate, uncompressed, with one frame buffer. Channel mode and pixel
// format are left as they are (0 in a zero-filled record: user mode, NV12). Returns 0.
int rockit_init_vpss(ROCKIT_CTX_S *record);

// Creates the group, sets up and enables channels 0 to chn_num - 1 (each channel's
// attributes before its enable), keeps the backup frame and starts the group. The
// context is read, not changed. A chn_num above 4 is refused with
// RK_ERR_VPSS_ILLEGAL_PARAM before any call.
int rockit_create_vpss(const VPSS_CTX_S *vpss);

// The reverse: stops the group, disables channels 0 to chn_num - 1, drops the backup
// frame and destroys the group. A chn_num above 4 is refused as by create.
int rockit_destroy_vpss(const VPSS_CTX_S *vpss);
