// Plane properties: "type", "FB_ID", "CRTC_ID" and the stacking property under the
// layout's name. CRTCs and connectors have none here.

#include "sim_state.h"

#include <cstring>

using namespace drm_sim;

namespace {

// A property as a plane reports it, paired with its current value so that the id list and the
// value list built from it stay in step.
struct PlaneProp {
    Prop prop;
    uint64_t value;
};

// The properties of a plane in the order the kernel attaches them.
std::vector<PlaneProp> plane_props(SimState &s, const DrmSimPlane &plane)
{
    // operator[] on the std::map inserts a default-constructed state for a plane id not yet
    // present.
    const DrmSimPlaneState &shown = s.planes[plane.id];
    std::vector<PlaneProp> props;
    // Only "type" and the stacking property are optional. For example, a plane with no type on a
    // layout with no stacking name reports just FB_ID and CRTC_ID.
    if (plane.type != kDrmSimNoType)
        props.push_back({Prop::type, static_cast<uint64_t>(plane.type)});
    props.push_back({Prop::fb_id, shown.fb_id});
    props.push_back({Prop::crtc_id, shown.crtc_id});
    if (!s.layout.zpos_name.empty())
        props.push_back({Prop::zpos, shown.zpos});
    return props;
}

// DRM_MODE_OBJECT_ANY accepts a plane, CRTC or connector with that id. A named type accepts only
// its own kind, so any other object type is reported as missing.
bool object_exists(const DrmSimLayout &layout, uint32_t id, uint32_t type)
{
    const bool any = type == DRM_MODE_OBJECT_ANY;
    return ((any || type == DRM_MODE_OBJECT_PLANE) && find_plane(layout, id) != nullptr) ||
           ((any || type == DRM_MODE_OBJECT_CRTC) && crtc_index(layout, id) >= 0) ||
           ((any || type == DRM_MODE_OBJECT_CONNECTOR) && find_connector(layout, id) != nullptr);
}

// Which property an id names; false for none.
bool prop_of(const DrmSimLayout &layout, uint32_t id, Prop *prop)
{
    // Every Prop before count is tried against its id, and the first match wins. The stacking id
    // is refused when the layout has no stacking name, so it then acts like an unknown id.
    for (uint32_t p = 0; p < static_cast<uint32_t>(Prop::count); ++p)
        if (prop_id(layout, static_cast<Prop>(p)) == id) {
            *prop = static_cast<Prop>(p);
            return !(*prop == Prop::zpos && layout.zpos_name.empty());
        }
    return false;
}

void set_enums(drmModePropertyRes *res)
{
    // Each enum value is its index into these names, and the values array repeats the same
    // indices. Copying at most DRM_PROP_NAME_LEN - 1 bytes keeps the last byte as the zero left by
    // calloc.
    static const char *const kTypeNames[] = {"Overlay", "Primary", "Cursor"};
    res->count_enums = 3;
    res->enums = alloc_array<drm_mode_property_enum>(3);
    res->count_values = 3;
    res->values = alloc_array<uint64_t>(3);
    for (int i = 0; i < 3; ++i) {
        res->enums[i].value = static_cast<uint64_t>(i);
        std::strncpy(res->enums[i].name, kTypeNames[i], DRM_PROP_NAME_LEN - 1);
        res->values[i] = static_cast<uint64_t>(i);
    }
}

// Two slots are always allocated, but count says how many are meaningful: 1 for an object property
// (the kind of object it points to), 2 for a range (minimum and maximum).
void set_values(drmModePropertyRes *res, uint64_t first, uint64_t second, int count)
{
    res->count_values = count;
    res->values = alloc_array<uint64_t>(2);
    res->values[0] = first;
    res->values[1] = second;
}

void describe(const DrmSimLayout &layout, Prop prop, drmModePropertyRes *res)
{
    switch (prop) {
    case Prop::type:
        std::strncpy(res->name, "type", DRM_PROP_NAME_LEN - 1);
        res->flags = DRM_MODE_PROP_ENUM | DRM_MODE_PROP_IMMUTABLE;
        set_enums(res);
        break;
    case Prop::fb_id:
    case Prop::crtc_id:
        std::strncpy(res->name, prop == Prop::fb_id ? "FB_ID" : "CRTC_ID", DRM_PROP_NAME_LEN - 1);
        res->flags = DRM_MODE_PROP_OBJECT | DRM_MODE_PROP_ATOMIC;
        set_values(res, prop == Prop::fb_id ? DRM_MODE_OBJECT_FB : DRM_MODE_OBJECT_CRTC, 0, 1);
        break;
    default:
        // Only the stacking property reaches this case, because prop_of never yields Prop::count.
        // Its range is 0 to the layout's zpos_max.
        std::strncpy(res->name, layout.zpos_name.c_str(), DRM_PROP_NAME_LEN - 1);
        res->flags = DRM_MODE_PROP_RANGE;
        set_values(res, 0, layout.zpos_max, 2);
        break;
    }
}

// Only the stacking order can be changed through a property here.
int set_plane_prop(SimState &s, const DrmSimPlane &plane, Prop prop, uint64_t value)
{
    // The result is a positive errno value, which the caller negates. For example, with zpos_max
    // 3, the value 4 gives EINVAL and the value 3 is stored in the plane's state.
    bool attached = false;
    for (const PlaneProp &p : plane_props(s, plane))
        attached = attached || p.prop == prop;
    if (!attached || prop != Prop::zpos || value > s.layout.zpos_max)
        return EINVAL;
    s.planes[plane.id].zpos = value;
    return 0;
}

} // namespace

extern "C" drmModeObjectPropertiesPtr drmModeObjectGetProperties(int fd, uint32_t object_id,
                                                                 uint32_t object_type)
{
    // The DeviceCall holds the state's lock until return and has already applied any armed fault
    // or a bad descriptor.
    DeviceCall call("drmModeObjectGetProperties", fd);
    if (call.error() != 0)
        return fail_null<drmModeObjectProperties>(call.error());
    SimState &s = call.state();
    // CRTCs and connectors pass this check but get an empty list: count_props stays 0, while
    // alloc_array still hands back one zeroed element per array.
    if (!object_exists(s.layout, object_id, object_type))
        return fail_null<drmModeObjectProperties>(ENOENT);
    const DrmSimPlane *plane = find_plane(s.layout, object_id);
    std::vector<PlaneProp> props;
    if (plane != nullptr)
        props = plane_props(s, *plane);
    auto *res = alloc_array<drmModeObjectProperties>(1);
    res->props = alloc_array<uint32_t>(props.size());
    res->prop_values = alloc_array<uint64_t>(props.size());
    for (const PlaneProp &p : props) {
        // count_props starts at zero from calloc and serves as the write index into both arrays.
        res->props[res->count_props] = prop_id(s.layout, p.prop);
        res->prop_values[res->count_props++] = p.value;
    }
    return res;
}

extern "C" void drmModeFreeObjectProperties(drmModeObjectPropertiesPtr ptr)
{
    // Frees exactly what drmModeObjectGetProperties allocated: both arrays, then the record.
    if (ptr == nullptr)
        return;
    std::free(ptr->props);
    std::free(ptr->prop_values);
    std::free(ptr);
}

extern "C" drmModePropertyPtr drmModeGetProperty(int fd, uint32_t property_id)
{
    DeviceCall call("drmModeGetProperty", fd);
    if (call.error() != 0)
        return fail_null<drmModePropertyRes>(call.error());
    SimState &s = call.state();
    Prop prop;
    // An unknown id, or the stacking id on a layout with no stacking name, gives ENOENT.
    if (!prop_of(s.layout, property_id, &prop))
        return fail_null<drmModePropertyRes>(ENOENT);
    auto *res = alloc_array<drmModePropertyRes>(1);
    res->prop_id = property_id;
    describe(s.layout, prop, res);
    return res;
}

extern "C" void drmModeFreeProperty(drmModePropertyPtr ptr)
{
    if (ptr == nullptr)
        return;
    // blob_ids is never set here and stays null from calloc, so freeing it does nothing.
    std::free(ptr->values);
    std::free(ptr->enums);
    std::free(ptr->blob_ids);
    std::free(ptr);
}

extern "C" int drmModeObjectSetProperty(int fd, uint32_t object_id, uint32_t object_type,
                                        uint32_t property_id, uint64_t value)
{
    DeviceCall call("drmModeObjectSetProperty", fd);
    // This setter reports failures as a negated errno value, unlike the getters, which set errno
    // and return null.
    if (call.error() != 0)
        return -call.error();
    SimState &s = call.state();
    Prop prop;
    // A missing object is checked first and gives ENOENT. An existing CRTC or connector then gives
    // EINVAL, since only planes carry properties.
    if (!object_exists(s.layout, object_id, object_type))
        return -ENOENT;
    const DrmSimPlane *plane = find_plane(s.layout, object_id);
    if (plane == nullptr || !prop_of(s.layout, property_id, &prop))
        return -EINVAL;
    return -set_plane_prop(s, *plane, prop, value);
}
