#pragma once
// Binds between channels of the stand-in's modules (RK_MPI_SYS_Bind): how a module
// takes part as a source or a destination.
//
// A module registers its end from a static initialiser of the source file that holds
// its channels (the table below is constant-initialised, so that order is safe), so it
// is known whether or not it has been used yet. A source hands every
// picture it produces to bind_deliver(); the bind passes it to each bound destination's
// push while holding a shared lock, so that once RK_MPI_SYS_UnBind returns no picture
// of that bind is in flight any more.
//
// Lock order: bind functions are never called while a module holds its own lock, and a
// push never calls a bind function (a destination that is itself a source, such as a
// processing group, queues the picture and delivers from a thread of its own).

#include "mpi_sys.h"

struct BindEnd {
    // Whether channel `chn` of device `dev` exists now, so a bind may name it. Called
    // without the bind lock.
    bool (*exists)(RK_S32 dev, RK_S32 chn);
    // Destinations only (null for a module that is only a source): takes one picture.
    // The frame and its memory stay the source's and are valid only during the call:
    // the destination copies what it keeps, and drops a picture rather than wait.
    void (*push)(RK_S32 dev, RK_S32 chn, const VIDEO_FRAME_INFO_S &frame);
};

// Registers (or registers again, harmlessly) module `mod` as a bind end.
void bind_register(MOD_ID_E mod, const BindEnd &end);

// Hands one picture of channel `src` to every destination bound to it. Costs one
// atomic load when no bind exists.
void bind_deliver(const MPP_CHN_S &src, const VIDEO_FRAME_INFO_S &frame);

// Whether any destination is bound to `src` now.
bool bind_has_dest(const MPP_CHN_S &src);
