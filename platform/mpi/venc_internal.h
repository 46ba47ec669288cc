#pragma once
// The encoder's channel table, shared by the sources of its calls.

#include "mpi_errno.h"
#include "venc_channel.h"

#include <memory>

// The entry of every channel call: a fault armed for `op`, the framework not started,
// a channel id out of range or a channel that does not exist refuse the call with their
// code; otherwise *chn is the channel, kept alive for the call even if it is destroyed
// meanwhile.
bool venc_refused(const char *op, VENC_CHN id, std::shared_ptr<VencChannel> *chn, RK_S32 *code);

// The same entry for CreateChn: only the id is checked. Registers the shutdown.
bool venc_create_refused(const char *op, VENC_CHN id, RK_S32 *code);

// Puts a new channel into slot `id`; false when the slot is taken.
bool venc_table_insert(VENC_CHN id, const std::shared_ptr<VencChannel> &chn);
// Takes channel `id` out of the table; null when there is none.
std::shared_ptr<VencChannel> venc_table_remove(VENC_CHN id);

// RK_SUCCESS, or why the attributes cannot make or reconfigure a channel.
RK_S32 venc_check_attr(const VENC_CHN_ATTR_S &attr);
// The settings of a new channel made with `attr`.
VencSettings venc_default_settings(const VENC_CHN_ATTR_S &attr);

// Whether the channel encodes `codec`.
inline bool venc_is(const VencSettings &settings, RK_CODEC_ID_E codec)
{
    return settings.attr.stVencAttr.enType == codec;
}

// The shape of every channel call: entry checks, then `act(channel)`, whose code is
// the call's. `present` is false for a record pointer the call needs but did not get.
template <class F> RK_S32 venc_call(const char *op, VENC_CHN id, bool present, F act)
{
    RK_S32 code = 0;
    std::shared_ptr<VencChannel> chn;
    if (venc_refused(op, id, &chn, &code))
        return code;
    if (!present)
        return RK_ERR_MAKE(RK_ID_VENC, RK_ERR_NULL_PTR);
    return act(*chn);
}

// Every setter: `change(settings, *value)` under the channel's lock, recorded as a call
// taken when it returns RK_SUCCESS.
template <class T, class F> RK_S32 venc_apply(const char *op, VENC_CHN id, const T *value, F change)
{
    return venc_call(op, id, value != nullptr, [&](VencChannel &chn) {
        return chn.change(op, [&](VencSettings &settings) { return change(settings, *value); });
    });
}

// Every getter: `read(settings, out)`.
template <class T, class F> RK_S32 venc_read(const char *op, VENC_CHN id, T *out, F read)
{
    return venc_call(op, id, out != nullptr,
                     [&](VencChannel &chn) { return read(chn.settings(), out); });
}
