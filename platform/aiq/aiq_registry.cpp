/*
 * Keeps every live context in one process-wide map keyed by opaque handle values, with one mutex
 * guarding it. aiq_ctx_register hands out handles from a counter that only grows. aiq_ctx_visit
 * runs a callback on one record while holding the lock. Release removes records first and then
 * runs the registered destroy hooks outside the lock. aiq_fault turns an armed fault for an
 * operation name into a status. The test accessors read records through the same visit path.
 */
#include "aiq_registry.h"

#include "aiq_testing.h"
#include "fault_inject.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

// Handles are spaced like real allocations but point at nothing.
constexpr uintptr_t kFirstHandle = 0x10000;
// Successive handles are 0x10000, 0x10040, 0x10080 and so on.
constexpr uintptr_t kHandleStep = 0x40;

struct Registry {
    std::mutex mutex; // guards every member; callers may be on any thread
    std::unordered_map<const void *, aiq_ctx> contexts;
    // Only ever increases, so a released handle's value is not handed out again.
    uintptr_t next_handle = kFirstHandle;
    // Plain function pointers, each stored at most once.
    std::vector<void (*)(rk_aiq_sys_ctx_t *)> destroy_hooks;
};

Registry &registry()
{
    // A function-local static, so it is constructed on first use, and that construction is
    // thread-safe under the language rules.
    static Registry instance;
    return instance;
}

std::vector<void (*)(rk_aiq_sys_ctx_t *)> hooks_copy()
{
    Registry &reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    // Returns a copy, so the hooks can be iterated after the lock is dropped.
    return reg.destroy_hooks;
}

// Hooks run outside the lock, so they may use the registry themselves.
void run_destroy_hooks(const std::vector<const void *> &handles)
{
    auto hooks = hooks_copy();
    // Every hook runs for each handle, in registration order. For release_all, the handles come in
    // the map's iteration order, which is unspecified.
    for (const void *handle : handles)
        for (auto hook : hooks)
            hook(static_cast<rk_aiq_sys_ctx_t *>(const_cast<void *>(handle)));
}

aiq_test_state test_state(aiq_ctx_state state)
{
    static const aiq_test_state kStates[] = {aiq_test_state::initialised, aiq_test_state::prepared,
                                             aiq_test_state::started};
    // Indexed by aiq_ctx_state's integer value, so the entries must follow that enum's order.
    return kStates[static_cast<int>(state)];
}

} // namespace

bool aiq_fault(const char *op, XCamReturn *status)
{
    long long code = 0;
    if (!fault_take(op, &code))
        return false;
    // Callers that return a pointer pass a null status and only learn whether a fault is armed.
    if (status != nullptr)
        *status = static_cast<XCamReturn>(code);
    return true;
}

const void *aiq_ctx_register(aiq_ctx ctx)
{
    Registry &reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    const void *handle = reinterpret_cast<const void *>(reg.next_handle);
    reg.next_handle += kHandleStep;
    reg.contexts.emplace(handle, std::move(ctx));
    return handle;
}

bool aiq_ctx_valid(const void *handle)
{
    Registry &reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    return reg.contexts.count(handle) != 0;
}

XCamReturn aiq_ctx_visit(const void *handle, const std::function<XCamReturn(aiq_ctx &)> &fn)
{
    Registry &reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    auto it = reg.contexts.find(handle);
    // fn runs with the non-recursive mutex held, so a callback that re-entered the registry would
    // deadlock.
    if (handle == nullptr || it == reg.contexts.end())
        return XCAM_RETURN_ERROR_PARAM;
    return fn(it->second);
}

bool aiq_ctx_release(const void *handle)
{
    {
        Registry &reg = registry();
        std::lock_guard<std::mutex> lock(reg.mutex);
        // An erase count of 0 means the handle was unknown, and then no hooks run.
        if (reg.contexts.erase(handle) == 0)
            return false;
    }
    // The record is already gone and the lock is free, so a hook receives a dead handle and may
    // call the registry.
    run_destroy_hooks({handle});
    return true;
}

void aiq_ctx_release_all()
{
    std::vector<const void *> released;
    {
        Registry &reg = registry();
        std::lock_guard<std::mutex> lock(reg.mutex);
        for (const auto &entry : reg.contexts)
            released.push_back(entry.first);
        // The handles are collected and the map is cleared under one lock, so the hooks run once
        // for each context that was live at that moment.
        reg.contexts.clear();
    }
    run_destroy_hooks(released);
}

size_t aiq_ctx_count()
{
    Registry &reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    return reg.contexts.size();
}

void aiq_on_ctx_destroy(void (*hook)(rk_aiq_sys_ctx_t *ctx))
{
    Registry &reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    // The pointers are compared, so registering the same function again leaves the list unchanged.
    if (std::find(reg.destroy_hooks.begin(), reg.destroy_hooks.end(), hook) ==
        reg.destroy_hooks.end())
        reg.destroy_hooks.push_back(hook);
}

bool aiq_test_ctx_info(const void *ctx, aiq_test_ctx *info)
{
    *info = aiq_test_ctx{};
    XCamReturn status = aiq_ctx_visit(ctx, [&](aiq_ctx &record) {
        info->group = record.kind == aiq_ctx_kind::group;
        info->state = test_state(record.state);
        info->working_mode = record.working_mode;
        info->sensors = record.sensors;
        info->iq_dir = record.iq_dir;
        return XCAM_RETURN_NO_ERROR;
    });
    return status == XCAM_RETURN_NO_ERROR;
}

size_t aiq_test_ctx_count()
{
    return aiq_ctx_count();
}

bool aiq_test_attr_any(const void *ctx, const char *family, std::any *attr)
{
    XCamReturn status = aiq_ctx_visit(ctx, [&](aiq_ctx &record) {
        // Unlike aiq_attr_slot, this never creates a record. A family that was never read or
        // written reports false.
        auto it = record.attrs.find(family);
        if (it == record.attrs.end())
            return XCAM_RETURN_ERROR_PARAM;
        *attr = it->second;
        return XCAM_RETURN_NO_ERROR;
    });
    return status == XCAM_RETURN_NO_ERROR;
}
