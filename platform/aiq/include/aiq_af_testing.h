#pragma once
// Test interface of the lens: what tests read and set for one context. Faults
// are armed through fault_inject.h with the operation's name.

#include "aiq_af.h"

struct aiq_lens_state {
    rk_aiq_af_op_mode_t mode = RK_AIQ_AF_MODE_AUTO;
    int32_t zoom_min = 0;
    int32_t zoom_max = 1000;
    int32_t zoom_pos = 0;
    int32_t focus_min = 0;
    int32_t focus_max = 1023;
    int16_t focus_pos = 0;
    unsigned zoom_ends = 0; // rk_aiq_uapi2_endOpZoomChange calls that succeeded
};

// The lens of a live context (system or group); false for any other handle.
bool aiq_test_lens(const void *ctx, aiq_lens_state *state);

// Replaces the lens of a live context, ranges and positions alike (a position
// may lie outside its range, as a lens parked by another process can); false for
// any other handle or a range whose minimum lies above its maximum.
bool aiq_test_set_lens(const void *ctx, const aiq_lens_state &state);
