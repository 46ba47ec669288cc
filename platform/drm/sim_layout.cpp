// Layouts of the simulated device: the default one, the one a PANEL_DRM_CONNECTORS
// text describes, and the object ids that follow from a layout.

#include "sim_state.h"

#include <algorithm>
#include <drm_fourcc.h>
#include <sstream>

namespace {

// Ids come in ranges by kind: CRTC i is 40 + i, encoder i is 50 + i and connector i is 60 + i.
// Output i's two planes are 70 + 2i and 71 + 2i.
constexpr uint32_t kFirstCrtcId = 40;
constexpr uint32_t kFirstEncoderId = 50;
constexpr uint32_t kFirstConnectorId = 60;
constexpr uint32_t kFirstPlaneId = 70;
// Ten connectors at most, so CRTC ids 40 to 49 stay below the first encoder id.
constexpr size_t kMaxConnectors = kFirstEncoderId - kFirstCrtcId;
// Two outputs: the first shows only 1280x720; the second has three modes, with 1920x1080 first and
// so preferred.
constexpr char kDefaultConnectors[] = "1280x720;1920x1080,1280x800,1280x720";
constexpr uint32_t kFbIdsAfterProps = 16;

// Accepts "WxH" with both parts from 1 to 65535 and nothing after the height. "1920x1080" passes;
// "1920x", "0x720" and "1920x1080p" fail.
bool parse_mode(const std::string &text, DrmSimMode *mode)
{
    char *end = nullptr;
    unsigned long width = std::strtoul(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != 'x')
        return false;
    const char *rest = end + 1;
    unsigned long height = std::strtoul(rest, &end, 10);
    if (end == rest || *end != '\0' || width == 0 || height == 0 || width > 0xffff ||
        height > 0xffff)
        return false;
    mode->width = static_cast<uint16_t>(width);
    mode->height = static_cast<uint16_t>(height);
    return true;
}

// Splits one connector entry on commas. An empty entry gives no modes and still succeeds, making a
// disconnected connector; ",1280x720" fails on its empty first item.
bool parse_modes(const std::string &entry, std::vector<DrmSimMode> *modes)
{
    std::istringstream in(entry);
    std::string item;
    while (std::getline(in, item, ',')) {
        DrmSimMode mode;
        if (!parse_mode(item, &mode))
            return false;
        modes->push_back(mode);
    }
    return true;
}

// Connector i with its own encoder, CRTC and two planes.
void add_output(DrmSimLayout *layout, uint32_t i, const std::vector<DrmSimMode> &modes)
{
    const uint32_t crtc_id = kFirstCrtcId + i;
    const uint32_t encoder_id = kFirstEncoderId + i;
    // A connector with no modes is disconnected: its CRTC gets no mode and its encoder is bound to
    // no CRTC.
    const bool connected = !modes.empty();
    DrmSimCrtc crtc;
    crtc.id = crtc_id;
    if (connected)
        crtc.mode = modes.front();
    layout->crtcs.push_back(crtc);
    // The encoder can drive only CRTC i, bit i of the mask.
    layout->encoders.push_back({encoder_id, connected ? crtc_id : 0, 1u << i});
    DrmSimConnector conn;
    conn.id = kFirstConnectorId + i;
    conn.connected = connected;
    conn.modes = modes;
    conn.encoder_id = connected ? encoder_id : 0;
    conn.encoders = {encoder_id};
    layout->connectors.push_back(conn);
    // The primary plane sits at zpos 0 with two RGB formats; the overlay at zpos 1 also takes NV12
    // and NV16.
    layout->planes.push_back({kFirstPlaneId + 2 * i,
                              DRM_PLANE_TYPE_PRIMARY,
                              1u << i,
                              {DRM_FORMAT_XRGB8888, DRM_FORMAT_ARGB8888},
                              0});
    layout->planes.push_back(
        {kFirstPlaneId + 2 * i + 1,
         DRM_PLANE_TYPE_OVERLAY,
         1u << i,
         {DRM_FORMAT_XRGB8888, DRM_FORMAT_ARGB8888, DRM_FORMAT_NV12, DRM_FORMAT_NV16},
         1});
}

// Property ids are numbered after this, so every object kind is scanned.
uint32_t largest_object_id(const DrmSimLayout &layout)
{
    uint32_t id = 0;
    for (const DrmSimConnector &c : layout.connectors)
        id = std::max(id, c.id);
    for (const DrmSimEncoder &e : layout.encoders)
        id = std::max(id, e.id);
    for (const DrmSimCrtc &c : layout.crtcs)
        id = std::max(id, c.id);
    for (const DrmSimPlane &p : layout.planes)
        id = std::max(id, p.id);
    return id;
}

template <typename T> const T *find_by_id(const std::vector<T> &objects, uint32_t id)
{
    for (const T &object : objects)
        if (object.id == id)
            return &object;
    return nullptr;
}

} // namespace

// Entries are split on ';': "1280x720;" gives one connector, ";1280x720" gives a disconnected
// connector 0 and a connected connector 1. Null text gives a layout with no connectors. On
// failure, including an eleventh entry, *out is left unchanged.
bool drm_sim_layout_from_text(const char *text, DrmSimLayout *out)
{
    DrmSimLayout layout;
    std::istringstream in(text != nullptr ? text : "");
    std::string entry;
    uint32_t index = 0;
    while (std::getline(in, entry, ';')) {
        std::vector<DrmSimMode> modes;
        if (index == kMaxConnectors || !parse_modes(entry, &modes))
            return false;
        add_output(&layout, index++, modes);
    }
    *out = layout;
    return true;
}

DrmSimLayout drm_sim_default_layout()
{
    DrmSimLayout layout;
    // The constant text always parses, so the result is not checked.
    drm_sim_layout_from_text(kDefaultConnectors, &layout);
    return layout;
}

namespace drm_sim {

// Property ids start just past the largest object id. In the default layout that is plane 73, so
// the first property is 74.
uint32_t prop_id(const DrmSimLayout &layout, Prop prop)
{
    return largest_object_id(layout) + 1 + static_cast<uint32_t>(prop);
}

uint32_t first_fb_id(const DrmSimLayout &layout)
{
    // Framebuffer ids begin 16 past the end of the property ids.
    return prop_id(layout, Prop::count) + kFbIdsAfterProps;
}

const DrmSimConnector *find_connector(const DrmSimLayout &layout, uint32_t id)
{
    return find_by_id(layout.connectors, id);
}

const DrmSimEncoder *find_encoder(const DrmSimLayout &layout, uint32_t id)
{
    return find_by_id(layout.encoders, id);
}

const DrmSimPlane *find_plane(const DrmSimLayout &layout, uint32_t id)
{
    return find_by_id(layout.planes, id);
}

int crtc_index(const DrmSimLayout &layout, uint32_t id)
{
    for (size_t i = 0; i < layout.crtcs.size(); ++i)
        if (layout.crtcs[i].id == id)
            return static_cast<int>(i);
    return -1;
}

// Writes the form that drm_sim_layout_from_text reads. A disconnected connector gives an empty
// entry, so the default layout gives back its own text.
std::string connectors_text(const DrmSimLayout &layout)
{
    std::ostringstream text;
    for (size_t c = 0; c < layout.connectors.size(); ++c) {
        text << (c == 0 ? "" : ";");
        const DrmSimConnector &conn = layout.connectors[c];
        for (size_t m = 0; conn.connected && m < conn.modes.size(); ++m)
            text << (m == 0 ? "" : ",") << conn.modes[m].width << 'x' << conn.modes[m].height;
    }
    return text.str();
}

std::string layout_record(const DrmSimLayout &layout)
{
    std::ostringstream text;
    text << "connectors " << connectors_text(layout) << '\n';
    // The three device flags are written together with no separator between them.
    text << "device " << layout.present << layout.universal_planes << layout.atomic << ' '
         << layout.zpos_name << ' ' << layout.zpos_max << ' ' << layout.pitch_align << ' '
         << layout.max_width << 'x' << layout.max_height << ' ' << layout.memory << '\n';
    for (const DrmSimConnector &c : layout.connectors) {
        text << "connector " << c.id << ' ' << c.connected << ' ' << c.encoder_id << ' ';
        for (const DrmSimMode &m : c.modes)
            text << m.width << 'x' << m.height << ',';
        for (uint32_t e : c.encoders)
            text << ' ' << e;
        text << '\n';
    }
    for (const DrmSimEncoder &e : layout.encoders)
        text << "encoder " << e.id << ' ' << e.crtc_id << ' ' << e.possible_crtcs << '\n';
    for (const DrmSimCrtc &c : layout.crtcs)
        text << "crtc " << c.id << ' ' << c.mode.width << 'x' << c.mode.height << '\n';
    for (const DrmSimPlane &p : layout.planes) {
        text << "plane " << p.id << ' ' << p.type << ' ' << p.possible_crtcs << ' ' << p.zpos;
        for (uint32_t f : p.formats)
            text << ' ' << f;
        text << '\n';
    }
    return text.str();
}

} // namespace drm_sim
