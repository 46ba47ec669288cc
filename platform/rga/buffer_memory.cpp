// Where an imported buffer's bytes are: in the media framework's mapping of its
// block, or in a mapping of our own for any other descriptor.

#include "rga_buffer_internal.h"

#include "mpi_mb_memory.h"

#include <sys/mman.h>
#include <sys/stat.h>

namespace rga {

namespace {

// A mapping made here, unmapped when the last handle on it is released.
class OwnMapping {
  public:
    OwnMapping(void *addr, size_t size) : addr_(addr), size_(size) {}
    ~OwnMapping() { munmap(addr_, size_); }
    OwnMapping(const OwnMapping &) = delete;
    OwnMapping &operator=(const OwnMapping &) = delete;

  private:
    void *addr_;
    size_t size_;
};

// Maps the whole buffer once; its pages are populated in the same call, which costs
// far less than a fault on each of them during the first job.
BufferRef buffer_map(int fd, size_t need)
{
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_size <= 0 || static_cast<size_t>(st.st_size) < need)
        return nullptr;
    size_t size = static_cast<size_t>(st.st_size);
    void *addr = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0);
    if (addr == MAP_FAILED)
        return nullptr;
    auto keeper = std::make_shared<const OwnMapping>(addr, size);
    return std::make_shared<const Buffer>(std::move(keeper), static_cast<uint8_t *>(addr), size);
}

} // namespace

BufferRef buffer_open(int fd, size_t need)
{
    if (fd < 0)
        return nullptr;
    MbMemoryRef block = mb_memory_find_fd(fd);
    if (!block)
        return buffer_map(fd, need);
    if (block->size() < need)
        return nullptr;
    uint8_t *addr = block->addr();
    size_t size = block->size();
    return std::make_shared<const Buffer>(std::move(block), addr, size);
}

} // namespace rga
