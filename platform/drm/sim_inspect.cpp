// What tests read back from the device: its counts, buffers and pixels.

#include "sim_state.h"

#include <unistd.h>

using namespace drm_sim;

// Takes the simulator mutex for the whole snapshot, so every count comes from one state. A buffer
// counts only while its handle is open, so an entry still in the map with a closed handle is not
// counted.
DrmSimCounts drm_sim_counts()
{
    std::lock_guard<std::mutex> lock(sim_mutex());
    const SimState &s = sim_locked();
    DrmSimCounts counts;
    for (const auto &entry : s.buffers)
        counts.buffers += entry.second.handle_open ? 1 : 0;
    counts.framebuffers = static_cast<int>(s.framebuffers.size());
    // Mappings are read from /proc/self/maps and leave out the read-only views the simulator maps
    // for itself.
    counts.mappings = buffer_mapping_count_locked(s);
    counts.descriptors = descriptor_count_locked(s);
    counts.reaped = s.reaped;
    return counts;
}

bool drm_sim_buffer(uint32_t handle, DrmSimBufferInfo *info)
{
    std::lock_guard<std::mutex> lock(sim_mutex());
    const SimState &s = sim_locked();
    auto it = s.buffers.find(handle);
    if (it == s.buffers.end() || !it->second.handle_open)
        return false;
    *info = it->second.info;
    return true;
}

bool drm_sim_fb_pixel(uint32_t fb_id, uint32_t x, uint32_t y, uint32_t *pixel)
{
    std::lock_guard<std::mutex> lock(sim_mutex());
    const SimState &s = sim_locked();
    auto fb = s.framebuffers.find(fb_id);
    if (fb == s.framebuffers.end() || x >= fb->second.info.width || y >= fb->second.info.height)
        return false;
    const Buffer &buffer = s.buffers.at(fb->second.info.handles[0]);
    // Byte offset of the pixel in plane 0 at four bytes per pixel: offset 0, pitch 5120, x 10, y 2
    // gives 10240 + 40 = 10280.
    const uint64_t at =
        fb->second.info.offsets[0] + uint64_t(y) * fb->second.info.pitches[0] + uint64_t(x) * 4;
    // Reads through the buffer's memory file rather than a mapping; a short read returns false.
    return pread(buffer.memory.fd(), pixel, sizeof(*pixel), static_cast<off_t>(at)) ==
           sizeof(*pixel);
}
