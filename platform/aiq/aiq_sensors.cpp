// Static information and scene pre-sets of the simulated cameras.

#include "aiq_registry.h"
#include "aiq_sensors.h"
#include "aiq_sysctl.h"
#include "aiq_testing.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

// Slots are indexed 0..7 by both the enumeration call and the test setter.
constexpr int kCameras = 8;

struct Camera {
    // Lookups skip a slot that is not present, and the enumeration call reports it as OUTOFRANGE.
    bool present = false;
    std::string name;
    int phy_id = -1;
};

struct Scene {
    std::string main_scene;
    std::string sub_scene;
};

struct Sensors {
    std::mutex mutex; // guards every member; callers may be on any thread
    Camera cameras[kCameras];
    std::map<std::string, Scene> scenes; // by sensor name
    // A fresh or reset table holds sim_sensor_0 to sim_sensor_7, each with a phy id equal to its
    // index.
    Sensors() { set_defaults(); }
    void set_defaults()
    {
        for (int i = 0; i < kCameras; ++i)
            cameras[i] = Camera{true, "sim_sensor_" + std::to_string(i), i};
        // Resetting also drops every scene preset.
        scenes.clear();
    }
};

Sensors &sensors()
{
    static Sensors instance;
    return instance;
}

// The caller must hold the mutex. Names are compared by content, and a slot that is not present
// never matches, even if it keeps an old name.
bool known_locked(const Sensors &all, const char *name)
{
    for (const Camera &camera : all.cameras)
        if (camera.present && camera.name == name)
            return true;
    return false;
}

bool text_given(const char *text)
{
    return text != nullptr && *text != '\0';
}

} // namespace

bool aiq_sensor_known(const char *name)
{
    // A null name is refused before the lock is taken.
    if (name == nullptr)
        return false;
    Sensors &all = sensors();
    std::lock_guard<std::mutex> lock(all.mutex);
    return known_locked(all, name);
}

void aiq_sensors_reset()
{
    Sensors &all = sensors();
    std::lock_guard<std::mutex> lock(all.mutex);
    all.set_defaults();
}

XCamReturn rk_aiq_uapi2_sysctl_enumStaticMetas(int index, rk_aiq_static_info_t *static_info)
{
    XCamReturn status = XCAM_RETURN_NO_ERROR;
    if (aiq_fault("rk_aiq_uapi2_sysctl_enumStaticMetas", &status))
        return status;
    if (static_info == nullptr)
        return XCAM_RETURN_ERROR_PARAM;
    Sensors &all = sensors();
    std::lock_guard<std::mutex> lock(all.mutex);
    // A missing slot gives the same OUTOFRANGE as an index past the end. A caller that enumerates
    // until an error stops at the first gap.
    if (index < 0 || index >= kCameras || !all.cameras[index].present)
        return XCAM_RETURN_ERROR_OUTOFRANGE;
    *static_info = rk_aiq_static_info_t{};
    const Camera &camera = all.cameras[index];
    // snprintf truncates the name to the buffer and always terminates it.
    std::snprintf(static_info->sensor_info.sensor_name,
                  sizeof(static_info->sensor_info.sensor_name), "%s", camera.name.c_str());
    static_info->sensor_info.phyId = camera.phy_id;
    return XCAM_RETURN_NO_ERROR;
}

XCamReturn rk_aiq_uapi2_sysctl_preInit_scene(const char *sns_ent_name, const char *main_scene,
                                             const char *sub_scene)
{
    XCamReturn status = XCAM_RETURN_NO_ERROR;
    if (aiq_fault("rk_aiq_uapi2_sysctl_preInit_scene", &status))
        return status;
    // All three strings must be non-null and non-empty.
    if (!text_given(sns_ent_name) || !text_given(main_scene) || !text_given(sub_scene))
        return XCAM_RETURN_ERROR_PARAM;
    Sensors &all = sensors();
    std::lock_guard<std::mutex> lock(all.mutex);
    // The sensor must be in a present slot, otherwise the call returns ERROR_PARAM and stores
    // nothing.
    if (!known_locked(all, sns_ent_name))
        return XCAM_RETURN_ERROR_PARAM;
    // A second preset for the same sensor replaces the first.
    all.scenes[sns_ent_name] = Scene{main_scene, sub_scene};
    return XCAM_RETURN_NO_ERROR;
}

bool aiq_test_set_static_info(int index, const char *sensor_name, int phy_id)
{
    if (index < 0 || index >= kCameras)
        return false;
    // A null name empties the slot. An empty name, or one of RK_AIQ_SENSOR_NAME_MAX characters or
    // more, is refused and leaves the slot unchanged.
    if (sensor_name != nullptr &&
        (*sensor_name == '\0' || std::strlen(sensor_name) >= RK_AIQ_SENSOR_NAME_MAX))
        return false;
    Sensors &all = sensors();
    std::lock_guard<std::mutex> lock(all.mutex);
    // Replacing a slot does not touch contexts or groups that already named the old sensor.
    all.cameras[index] = sensor_name != nullptr ? Camera{true, sensor_name, phy_id} : Camera{};
    return true;
}

bool aiq_test_scene(const char *sensor_name, std::string *main_scene, std::string *sub_scene)
{
    Sensors &all = sensors();
    std::lock_guard<std::mutex> lock(all.mutex);
    // preInit_scene never stores an empty name, so a null sensor_name always finds nothing and
    // returns false.
    auto it = all.scenes.find(sensor_name != nullptr ? sensor_name : "");
    if (it == all.scenes.end())
        return false;
    *main_scene = it->second.main_scene;
    *sub_scene = it->second.sub_scene;
    return true;
}

void aiq_test_reset()
{
    // Contexts are released first, running their destroy hooks. Then the sensor table and scene
    // presets return to their defaults.
    aiq_ctx_release_all();
    aiq_sensors_reset();
}
