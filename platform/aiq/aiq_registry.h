#pragma once
// Internal to the camera engine stand-in: the registry of live contexts and the
// per-context attributes of every family.
//
// A family file keeps its attribute in the context's record through
// aiq_attr_get / aiq_attr_set, which also apply fault injection, the null and
// liveness checks and the family's value check. State that does not fit a record
// can be kept by the family itself, keyed by handle, and dropped from a hook
// registered with aiq_on_ctx_destroy.

#include "aiq_types.h"

#include <any>
#include <functional>
#include <map>
#include <string>
#include <vector>

enum class aiq_ctx_kind { system, group };
enum class aiq_ctx_state { initialised, prepared, started };

struct aiq_ctx {
    aiq_ctx_kind kind = aiq_ctx_kind::system;
    aiq_ctx_state state = aiq_ctx_state::initialised;
    int working_mode = RK_AIQ_WORKING_MODE_NORMAL;
    std::vector<std::string> sensors;
    std::string iq_dir;
    std::map<std::string, std::any> attrs; // by family name
};

// True, with the armed status in `status` (when not null), when a fault is armed
// for operation `op`.
bool aiq_fault(const char *op, XCamReturn *status);

// Registers a context and returns its new handle: an address that is never
// dereferenced and never handed out again.
const void *aiq_ctx_register(aiq_ctx ctx);

// Whether `handle` names a live context.
bool aiq_ctx_valid(const void *handle);

// Runs `fn` on the context under the registry's lock (fn must not call back into
// the registry); XCAM_RETURN_ERROR_PARAM for a null or unknown handle.
XCamReturn aiq_ctx_visit(const void *handle, const std::function<XCamReturn(aiq_ctx &)> &fn);

// Releases a context, then runs the destroy hooks; false for an unknown handle.
bool aiq_ctx_release(const void *handle);
void aiq_ctx_release_all();
size_t aiq_ctx_count();

// `hook` runs after any context is released, with its (now dead) handle. Adding
// the same hook twice registers it once.
void aiq_on_ctx_destroy(void (*hook)(rk_aiq_sys_ctx_t *ctx));

// One attribute record per context: its name, the value a new context starts
// with, and the check a written value must pass (none when null).
template <typename T> struct aiq_attr_family {
    const char *name;
    T initial;
    bool (*valid)(const T &value);
};

template <typename T> T &aiq_attr_slot(aiq_ctx &ctx, const aiq_attr_family<T> &family)
{
    std::any &slot = ctx.attrs[family.name];
    if (!slot.has_value())
        slot = family.initial;
    return std::any_cast<T &>(slot);
}

template <typename T>
XCamReturn aiq_attr_get(const char *op, const void *ctx, const aiq_attr_family<T> &family, T *out)
{
    XCamReturn status = XCAM_RETURN_NO_ERROR;
    if (aiq_fault(op, &status))
        return status;
    if (out == nullptr)
        return XCAM_RETURN_ERROR_PARAM;
    return aiq_ctx_visit(ctx, [&](aiq_ctx &record) {
        *out = aiq_attr_slot(record, family);
        return XCAM_RETURN_NO_ERROR;
    });
}

template <typename T>
XCamReturn aiq_attr_set(const char *op, const void *ctx, const aiq_attr_family<T> &family,
                        const T *in)
{
    XCamReturn status = XCAM_RETURN_NO_ERROR;
    if (aiq_fault(op, &status))
        return status;
    if (in == nullptr || (family.valid != nullptr && !family.valid(*in)))
        return XCAM_RETURN_ERROR_PARAM;
    return aiq_ctx_visit(ctx, [&](aiq_ctx &record) {
        aiq_attr_slot(record, family) = *in;
        return XCAM_RETURN_NO_ERROR;
    });
}
