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
#include <string>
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

// The name of the buffers' memory files of one device (after "/memfd:" in
// /proc/self/maps): each reset makes a new device, whose buffers' mappings are told
// apart from those that a former one left behind.
std::string buffer_memory_name(unsigned device);

// The pages of one dumb buffer: a memory file of its size, which the device's
// mappings, the buffer's PRIME exports and the screen all reach. A mapping or an
// export keeps the pages after the buffer is gone, as the kernel keeps them.
class BufferMemory {
  public:
    BufferMemory() = default;
    ~BufferMemory() { release(); }
    BufferMemory(BufferMemory &&other) noexcept;
    BufferMemory &operator=(BufferMemory &&other) noexcept;
    BufferMemory(const BufferMemory &) = delete;
    BufferMemory &operator=(const BufferMemory &) = delete;

    // `size` bytes reading zero, named `name`; 0, or the errno value of the failure.
    int allocate(uint64_t size, const std::string &name);
    int fd() const { return fd_; }
    // The whole buffer, read-only, mapped on first use and kept while the buffer
    // lives; null when it cannot be mapped.
    const uint8_t *view();
    bool is_view(uint64_t address) const;

  private:
    void release();

    int fd_ = -1;
    uint64_t size_ = 0;
    uint8_t *view_ = nullptr;
};

// A dumb buffer object. It lives while its handle is open or a framebuffer uses it.
struct Buffer {
    int owner_fd = -1; // the file its handle belongs to
    bool handle_open = true;
    unsigned fb_refs = 0;
    DrmSimBufferInfo info;
    BufferMemory memory;
};

// A PRIME descriptor as it was handed out: the number stays the caller's, so the
// buffer's memory file tells whether that number still is the export.
struct Export {
    uint32_t handle = 0;
    dev_t dev = 0;
    ino_t ino = 0;
};

// This process's hold on the device file, which records the layout of the processes
// that use it (see drm_sim.h). Released when the state is reset or the process ends.
class DeviceClaim {
  public:
    DeviceClaim() = default;
    ~DeviceClaim();
    DeviceClaim(DeviceClaim &&other) noexcept;
    DeviceClaim &operator=(DeviceClaim &&other) noexcept;
    DeviceClaim(const DeviceClaim &) = delete;
    DeviceClaim &operator=(const DeviceClaim &) = delete;

    // Holds the device file at `path` (made when missing) for `layout`: the first
    // process records its layout there; a later one is refused when its layout
    // differs from the recorded one, with a message on standard error.
    static DeviceClaim take(const std::string &path, const DrmSimLayout &layout);
    bool refused() const { return refused_; }
    int fd() const { return fd_; } // the hold's own descriptor; -1 for none

  private:
    int fd_ = -1;
    bool refused_ = false;
};

struct Framebuffer {
    int owner_fd = -1;
    DrmSimFramebufferInfo info;
    unsigned planes = 0; // planes of its format
};

struct SimState {
    unsigned device = 0; // counts the resets of this process
    DrmSimLayout layout;
    bool layout_set = false; // by a test, or from the environment on first use
    std::map<int, File> files;
    std::map<uint32_t, Buffer> buffers; // by handle (one handle space for all files)
    std::map<uint32_t, Framebuffer> framebuffers;
    std::map<int, Export> exports; // by PRIME descriptor
    std::map<uint32_t, DrmSimPlaneState> planes;
    uint32_t next_handle = 1;
    uint32_t next_fb_id = 0;
    uint64_t next_map_offset = 0; // offsets are never given out twice
    int reaped = 0;
    DeviceClaim claim;
    std::unique_ptr<DisplayFileWriter> display;
    std::vector<uint32_t> screen_row; // a row of the screen being composed
    uint64_t frames_shown = 0;
};

std::mutex &sim_mutex();
// The state, with its layout loaded (PANEL_DRM_CONNECTORS or the default) if no test
// set one.
SimState &sim_locked();

// ---- The device file (sim_file.cpp) ------------------------------------------------
// Identity of the device file now; false when there is none.
bool device_identity(dev_t *dev, ino_t *ino);
// Whether `fd` is open on the device file.
bool is_device_descriptor(int fd);
// The file of a device descriptor, registering one opened without drmOpen. Null, with
// *err set to an errno value, when `fd` is not open on the device file (ENOTTY: a
// PRIME export too), or when the device is refused to this process (ENODEV).
File *file_locked(int fd, int *err);
// Mappings of the buffers' memory in this process now, the screen's own left out.
int buffer_mapping_count_locked(const SimState &s);
// Descriptors of this process open on the device file, and PRIME exports still open,
// the claim's own descriptor left out.
int descriptor_count_locked(const SimState &s);
// A live export: `fd` is still open on the memory it was given for.
bool live_export(int fd, const Export &exported);
// A descriptor the stand-in keeps for itself, moved above standard input, output and
// error, which the process may have closed and will open again.
int keep_above_std(int fd);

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
// The connectors as a PANEL_DRM_CONNECTORS text.
std::string connectors_text(const DrmSimLayout &layout);
// Everything the layout says, as text, on its first line its connectors_text.
std::string layout_record(const DrmSimLayout &layout);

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
// Writes what a primary plane shows on its CRTC to the display file, read through
// the buffer's own mapping.
void screen_show_locked(SimState &s, const DrmSimPlaneState &plane);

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
