#pragma once
// State of the simulated KMS device, shared by the stand-in's sources. Everything in
// SimState is guarded by sim_mutex(); functions named *_locked expect it held.

#include "display_file_writer.h"
#include "drm_sim.h"

#include <xf86drm.h>
#include <xf86drmMode.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <sys/types.h>
#include <vector>

namespace drm_sim {

struct FlipEvent {
    void *user_data;
    unsigned sequence, tv_sec, tv_usec;
};

// One open device descriptor: the kernel's DRM file.
struct File {
    bool universal_planes = false;
    bool atomic = false;
    std::deque<FlipEvent> events;
};

// A dumb buffer object. It lives while its handle is open or a framebuffer uses it.
struct Buffer {
    int owner_fd = -1; // the file its handle belongs to
    bool handle_open = true;
    unsigned fb_refs = 0;
    DrmSimBufferInfo info;
};

struct Framebuffer {
    int owner_fd = -1;
    DrmSimFramebufferInfo info;
    unsigned planes = 0; // planes of its format
};

struct SimState {
    DrmSimLayout layout;
    bool layout_set = false; // by a test, or from the environment on first use
    std::map<int, File> files;
    std::map<uint32_t, Buffer> buffers; // by handle (one handle space for all files)
    std::map<uint32_t, Framebuffer> framebuffers;
    std::map<int, uint32_t> exports; // PRIME descriptor -> handle
    std::map<uint32_t, DrmSimPlaneState> planes;
    uint32_t next_handle = 1;
    uint32_t next_fb_id = 0;
    int reaped = 0;
    std::unique_ptr<DisplayFileWriter> display;
    uint64_t frames_shown = 0;
};

std::mutex &sim_mutex();
// The state, with its layout loaded (PANEL_DRM_CONNECTORS or the default) if no test
// set one.
SimState &sim_locked();

// ---- The device file (sim_file.cpp) ------------------------------------------------
// Identity of the device file now; false when there is none.
bool device_identity(dev_t *dev, ino_t *ino);
// The file of a device descriptor, registering one opened without drmOpen. Null, with
// *err set to an errno value, when `fd` is not open on the device file (or is a PRIME
// export).
File *file_locked(int fd, int *err);
// Byte ranges of the device file mapped in this process now.
struct Range {
    uint64_t begin, end;
};
std::vector<Range> mapped_ranges();
// Descriptors of this process open on the device file now.
int device_descriptor_count();

// ---- Object ids (sim_layout.cpp) --------------------------------------------------
// Property ids come right after the layout's largest object id; framebuffer ids after
// them.
enum class Prop : uint32_t { type, fb_id, crtc_id, zpos, count };
uint32_t prop_id(const DrmSimLayout &layout, Prop prop);
uint32_t first_fb_id(const DrmSimLayout &layout);
const DrmSimConnector *find_connector(const DrmSimLayout &layout, uint32_t id);
const DrmSimEncoder *find_encoder(const DrmSimLayout &layout, uint32_t id);
const DrmSimPlane *find_plane(const DrmSimLayout &layout, uint32_t id);
// Index of a CRTC in the layout's list; -1 for none.
int crtc_index(const DrmSimLayout &layout, uint32_t id);

// ---- Buffers and framebuffers (sim_dumb.cpp, sim_fb.cpp) -------------------------------
// Drops a buffer object whose handle is closed and that no framebuffer uses.
void buffer_release_if_unused_locked(SimState &s, uint32_t handle);
void framebuffer_remove_locked(SimState &s, uint32_t fb_id);
// Everything a closing file still holds, as the kernel releases it.
void file_release_locked(SimState &s, int fd);

// ---- Planes (sim_plane.cpp) ---------------------------------------------------------
// A plane turned off: nothing shown, its CRTC kept for the screen to go black, its
// stacking order and update count kept.
DrmSimPlaneState plane_turned_off(const DrmSimPlaneState &was);

// ---- Screen (sim_screen.cpp) ------------------------------------------------------------
// Writes what a primary plane shows on its CRTC to the display file, read from the
// device file through `fd`.
void screen_show_locked(SimState &s, int fd, const DrmSimPlaneState &plane);

// ---- Errors ---------------------------------------------------------------------------
// True, with *err the errno value to fail with, when a fault is armed for `op`.
bool fault_hit(const char *op, int *err);

// The entry of a call on a device descriptor: takes the state's lock, then fails the
// call with an armed fault for `op`, or when `fd` is no device descriptor.
class DeviceCall {
  public:
    DeviceCall(const char *op, int fd);
    int error() const { return err_; } // 0, or the errno value to fail with
    SimState &state() { return sim_locked(); }
    File &file() { return *file_; }
    void unlock() { lock_.unlock(); }

  private:
    std::unique_lock<std::mutex> lock_;
    int err_ = 0;
    File *file_ = nullptr;
};

template <typename T> T *fail_null(int err)
{
    errno = err;
    return nullptr;
}

inline int fail_ioctl(int err)
{
    errno = err;
    return -1;
}

// Allocations handed to the caller, released by the matching drmModeFree* call.
template <typename T> T *alloc_array(size_t count)
{
    return static_cast<T *>(calloc(count == 0 ? 1 : count, sizeof(T)));
}

} // namespace drm_sim
