#pragma once
// Imported buffers of the 2D engine stand-in.
//
// Every handle keeps its own duplicate of the buffer's descriptor. A buffer imported
// again and again (the UI and output buffers, the camera's few capture buffers) is
// also mapped once and the mapping is kept for the following imports: a fresh
// mapping costs a page fault per page on its first pass, more than the whole job.
// A buffer seen for the first time (such as a rotation buffer allocated for one
// pass) is read and written through its descriptor instead.

#include "rga_types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sys/types.h>

namespace rga
{

// One CPU mapping of a buffer, unmapped when its last user lets go.
class Mapping
{
  public:
    Mapping(uint8_t *addr, size_t size) : addr_(addr), size_(size) {}
    ~Mapping();
    Mapping(const Mapping &) = delete;
    Mapping &operator=(const Mapping &) = delete;
    uint8_t *addr() const { return addr_; }
    size_t size() const { return size_; }

  private:
    uint8_t *addr_;
    size_t size_;
};
using MappingRef = std::shared_ptr<const Mapping>;

// What a handle names. Operations hold it while they run, so a release on another
// thread never pulls the buffer from under them.
class Buffer
{
  public:
    Buffer(int fd, size_t size, MappingRef mapping)
        : fd_(fd), size_(size), mapping_(std::move(mapping))
    {
    }
    ~Buffer();
    Buffer(const Buffer &) = delete;
    Buffer &operator=(const Buffer &) = delete;
    int fd() const { return fd_; }
    size_t size() const { return size_; }
    const MappingRef &mapping() const { return mapping_; } // null: use the descriptor

  private:
    int fd_;
    size_t size_;
    MappingRef mapping_;
};
using BufferRef = std::shared_ptr<const Buffer>;

// The buffer behind an imported handle, or null.
BufferRef buffer_find(rga_buffer_handle_t handle);

// The kept mapping of the buffer with this identity (st_dev, st_ino, size) behind
// `fd`: null the first time a buffer is seen, a mapping made now or earlier after
// that. Thread-safe.
MappingRef mapping_cache_get(int fd, dev_t dev, ino_t ino, size_t size);

} // namespace rga
