#pragma once
// Test interface of the simulated KMS device behind the libdrm stand-in.
//
// The device is a regular file at "/dev/dri/card0" under the sandbox root
// ($PANEL_SYSROOT; without one there is no device). A descriptor counts as the device
// when it is open on that file. As libdrm's, drmOpen without a driver name and a bus
// id looks for nothing and returns -1, so a client opens the device node itself, as
// the scanout module does; any name or bus id finds the one device.
//
// Each dumb buffer has memory of its own. The map request returns the buffer's map
// offset (never 0, never given out twice), and mmap64 (or mmap) of a device descriptor
// maps the buffer only at exactly that offset, for at most its size, and only on the
// descriptor that holds its handle (else EINVAL, or EACCES for a buffer of another
// descriptor or whose handle is closed). The stand-in sees those calls through the
// linker's --wrap, which every program linking it gets; calls on other descriptors
// pass through unchanged. A PRIME export is a descriptor of the buffer's own memory,
// mapped from offset 0, read-only unless DRM_RDWR is asked for (a writable shared
// mapping of it then fails with EACCES); its buffer is told by drm_sim_prime_handle.
// The stand-in keeps a descriptor of its own for each buffer and one for its hold on
// the device file (below), never 0, 1 or 2.
//
// Several processes may use one sandbox's device: the first records its layout in the
// device file while it lives; a process with another layout is refused the device
// (its calls on a device descriptor fail with ENODEV) after a message on standard
// error, one with the same layout shares it. Each process has buffers of its own.
//
// The layout comes from drm_sim_reset (tests) or, when no test set one, from the
// environment variable PANEL_DRM_CONNECTORS (tools), read once:
//   connectors separated by ';', each a list of modes <width>x<height> separated by
//   ','; an entry without modes is a disconnected connector. Default
//   "1280x720;1920x1080,1280x800,1280x720". Each connector gets an encoder and a CRTC
//   showing its first mode, and each CRTC a primary and an overlay plane.
//
// Errors follow libdrm: drmIoctl and drmSetClientCap return -1 with errno set, the
// drmMode* calls that return an int return -errno, record getters return null with
// errno set. Faults (platform/fault) are armed by operation name: the libdrm function
// name, or for drmIoctl the request's name ("DRM_IOCTL_MODE_CREATE_DUMB",
// "DRM_IOCTL_MODE_MAP_DUMB", "DRM_IOCTL_MODE_DESTROY_DUMB",
// "DRM_IOCTL_PRIME_HANDLE_TO_FD"); the code is the errno value the call fails with.
// The fault "drm_sim_map_offset" instead makes the next map request that succeeds
// answer an offset that no mapping accepts (not page-aligned).
//
// drmHandleEvent delivers the page-flip events queued with drm_sim_queue_flip and
// returns at once when none is queued; unlike a DRM descriptor the file always polls
// readable, so a wait for an event that never comes does not block in poll.
//
// Every function of the stand-in is safe to call from several threads.

#include <cstdint>
#include <string>
#include <vector>

struct DrmSimMode {
    uint16_t width = 0;
    uint16_t height = 0;
};

struct DrmSimConnector {
    uint32_t id = 0;
    bool connected = true;
    std::vector<DrmSimMode> modes;
    uint32_t encoder_id = 0;        // current encoder, 0 = none
    std::vector<uint32_t> encoders; // encoders it can use
};

struct DrmSimEncoder {
    uint32_t id = 0;
    uint32_t crtc_id = 0; // current CRTC, 0 = none
    uint32_t possible_crtcs = 0;
};

struct DrmSimCrtc {
    uint32_t id = 0;
    DrmSimMode mode; // the mode it shows; 0x0 = disabled
};

// A plane's "type" property value; kDrmSimNoType leaves the property out.
constexpr int kDrmSimNoType = -1;

struct DrmSimPlane {
    uint32_t id = 0;
    int type = 0; // DRM_PLANE_TYPE_OVERLAY, _PRIMARY, _CURSOR or kDrmSimNoType
    uint32_t possible_crtcs = 0;
    std::vector<uint32_t> formats; // DRM fourcc codes it can show
    uint64_t zpos = 0;             // initial value of its stacking property
};

struct DrmSimLayout {
    bool present = true;            // false: no device file, drmOpen finds nothing
    bool universal_planes = true;   // false: DRM_CLIENT_CAP_UNIVERSAL_PLANES is refused
    bool atomic = true;             // false: DRM_CLIENT_CAP_ATOMIC is refused
    std::string zpos_name = "ZPOS"; // name of every plane's stacking property; "" = none
    uint64_t zpos_max = 7;
    uint32_t pitch_align = 64; // dumb-buffer rows are padded to a multiple of it
    uint32_t max_width = 4096; // framebuffer size limits
    uint32_t max_height = 4096;
    uint64_t memory = 512ull << 20; // bytes of dumb buffers the device can hold at once
    std::vector<DrmSimConnector> connectors;
    std::vector<DrmSimEncoder> encoders;
    std::vector<DrmSimCrtc> crtcs;
    std::vector<DrmSimPlane> planes;
};

// The layout built from a PANEL_DRM_CONNECTORS text (see above), with ids: CRTCs from
// 40, encoders from 50, connectors from 60, planes from 70 (primary, then overlay, per
// CRTC). False, with `out` untouched, for a text that does not parse.
bool drm_sim_layout_from_text(const char *text, DrmSimLayout *out);
DrmSimLayout drm_sim_default_layout();

// Forgets all device state (buffers, framebuffers, plane contents, known descriptors;
// the caller's descriptors and mappings stay) and takes `layout`. Creates a new device
// file under the sandbox root, held for `layout`, or removes it when the layout is not
// present. False without a sandbox root.
bool drm_sim_reset(const DrmSimLayout &layout);

// The device file's path ("" without a sandbox root).
std::string drm_sim_device_path();

struct DrmSimCounts {
    int buffers = 0;      // dumb buffers not yet destroyed
    int framebuffers = 0; // framebuffers not yet removed
    int mappings = 0;     // mappings of buffers' memory in this process (the screen's aside)
    int descriptors = 0;  // descriptors open on the device file, and PRIME exports
    int reaped = 0;       // buffers and framebuffers that a drmClose had to release
};
DrmSimCounts drm_sim_counts();

struct DrmSimBufferInfo {
    uint32_t width = 0, height = 0, bpp = 0, pitch = 0;
    uint64_t size = 0, offset = 0;
};
// The dumb buffer of a live handle; false for none.
bool drm_sim_buffer(uint32_t handle, DrmSimBufferInfo *info);

struct DrmSimFramebufferInfo {
    uint32_t width = 0, height = 0, format = 0;
    uint32_t handles[4] = {}, pitches[4] = {}, offsets[4] = {};
};
bool drm_sim_framebuffer(uint32_t fb_id, DrmSimFramebufferInfo *info);

// What a plane shows: the last plane update that the device accepted.
struct DrmSimPlaneState {
    uint32_t fb_id = 0; // 0 = nothing
    uint32_t crtc_id = 0;
    int32_t crtc_x = 0, crtc_y = 0;
    uint32_t crtc_w = 0, crtc_h = 0;
    uint32_t src_x = 0, src_y = 0, src_w = 0, src_h = 0; // 16.16 fixed point
    uint64_t zpos = 0;
    unsigned updates = 0; // accepted plane updates
};
bool drm_sim_plane_state(uint32_t plane_id, DrmSimPlaneState *state);

// The 32-bit pixel at (x, y) of a framebuffer's first plane; false outside it.
bool drm_sim_fb_pixel(uint32_t fb_id, uint32_t x, uint32_t y, uint32_t *pixel);

struct DrmSimCaps {
    bool universal_planes = false;
    bool atomic = false;
};
// The client capabilities set on a device descriptor; false when it is none.
bool drm_sim_caps(int fd, DrmSimCaps *caps);

// The handle that a PRIME descriptor exports; 0 when `fd` is no live export.
uint32_t drm_sim_prime_handle(int fd);
// Handles of the dumb buffers not yet destroyed, and the PRIME descriptors still open,
// in ascending order.
std::vector<uint32_t> drm_sim_handles();
std::vector<int> drm_sim_prime_fds();

// Queues a page-flip event on a device descriptor for drmHandleEvent.
void drm_sim_queue_flip(int fd, void *user_data, unsigned sequence, unsigned tv_sec,
                        unsigned tv_usec);
