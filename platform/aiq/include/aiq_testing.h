#pragma once
// Test interface of the camera engine stand-in: state that only tests and tools
// read or set. Faults are armed through fault_inject.h with the operation's name
// (a failed init or create answers null; a failed destroy keeps the group).

#include "aiq_types.h"

#include <any>
#include <cstddef>
#include <string>
#include <vector>

enum class aiq_test_state { gone, initialised, prepared, started };

struct aiq_test_ctx {
    bool group = false;
    aiq_test_state state = aiq_test_state::gone;
    int working_mode = 0;             // as given to the last prepare
    std::vector<std::string> sensors; // one for a system context
    std::string iq_dir;
};

// What the engine holds for a context handle (system or group); state `gone`
// and false for a handle that is not, or no longer, live.
bool aiq_test_ctx_info(const void *ctx, aiq_test_ctx *info);

// Contexts of either kind alive now.
size_t aiq_test_ctx_count();

// Releases every context and restores the default cameras and scenes.
void aiq_test_reset();

// Camera index 0..7 reports `sensor_name` (at most 31 characters) and `phy_id`;
// a null name takes the camera away. False for a bad index or name. By default
// index i is "sim_sensor_i" with phy id i.
bool aiq_test_set_static_info(int index, const char *sensor_name, int phy_id);

// The scene last pre-set for a sensor; false when none was.
bool aiq_test_scene(const char *sensor_name, std::string *main_scene, std::string *sub_scene);

// A copy of the attribute that `family` keeps for a context (the family's header
// names it); false when the context is not live, the attribute was never read or
// written, or T is not its type.
bool aiq_test_attr_any(const void *ctx, const char *family, std::any *attr);

template <typename T> bool aiq_test_attr(const void *ctx, const char *family, T *attr)
{
    std::any held;
    if (!aiq_test_attr_any(ctx, family, &held) || held.type() != typeid(T))
        return false;
    *attr = std::any_cast<T>(held);
    return true;
}
