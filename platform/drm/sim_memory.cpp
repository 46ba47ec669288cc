// The pages of the dumb buffers: one memory file each, so that every way to a buffer
// (the device's mapping, a PRIME export, the screen) reaches that buffer alone.

#include "sim_state.h"

#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace drm_sim {

// Leaves the source empty (descriptor -1, size 0, no view), so its own release does nothing.
BufferMemory::BufferMemory(BufferMemory &&other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(std::exchange(other.size_, 0)),
      view_(std::exchange(other.view_, nullptr))
{}

BufferMemory &BufferMemory::operator=(BufferMemory &&other) noexcept
{
    if (this != &other) {
        // The current file and view are released first so they are not leaked. The self-move guard
        // keeps an object from releasing what it is about to take.
        release();
        fd_ = std::exchange(other.fd_, -1);
        size_ = std::exchange(other.size_, 0);
        view_ = std::exchange(other.view_, nullptr);
    }
    return *this;
}

std::string buffer_memory_name(unsigned device)
{
    return "drm-sim-dumb-" + std::to_string(device);
}

// Returns 0 or an errno value. A descriptor limit is reported as ENOMEM, and the file is moved
// above the standard descriptors. Any failure after the file is created releases it again.
int BufferMemory::allocate(uint64_t size, const std::string &name)
{
    release();
    const int fd = memfd_create(name.c_str(), MFD_CLOEXEC);
    if (fd < 0)
        return errno == EMFILE || errno == ENFILE ? ENOMEM : errno;
    fd_ = keep_above_std(fd);
    if (fd_ < 0)
        return ENOMEM;
    size_ = size;
    if (ftruncate(fd_, static_cast<off_t>(size)) != 0) {
        release();
        return ENOMEM;
    }
    return 0;
}

const uint8_t *BufferMemory::view()
{
    // Maps the whole file read-only the first time it is asked. A failed map leaves no view, so
    // the next call tries again.
    if (view_ == nullptr && fd_ >= 0) {
        void *map = mmap64(nullptr, size_, PROT_READ, MAP_SHARED, fd_, 0);
        view_ = map != MAP_FAILED ? static_cast<uint8_t *>(map) : nullptr;
    }
    return view_;
}

bool BufferMemory::is_view(uint64_t address) const
{
    // Only the view's start address matches, which is how the mapping count tells the simulator's
    // own views apart.
    return view_ != nullptr && address == reinterpret_cast<uintptr_t>(view_);
}

void BufferMemory::release()
{
    // Unmaps before closing, and resets every field so a second release does nothing.
    if (view_ != nullptr)
        munmap(view_, size_);
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    size_ = 0;
    view_ = nullptr;
}

} // namespace drm_sim
