#pragma once
// Imported buffers of the 2D engine stand-in.
//
// A job reads and writes every buffer where it lies, through one CPU mapping: the
// media framework's own mapping of its blocks (found by their descriptors), or, for a
// descriptor that no block owns, a mapping made once at import. A handle keeps that
// memory alive until it is released, whatever happens to the descriptor meanwhile.

#include "rga_types.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace rga {

// What a handle names. Operations hold it while they run, so a release on another
// thread never pulls the buffer from under them.
class Buffer {
  public:
    Buffer(std::shared_ptr<const void> keeper, uint8_t *addr, size_t size)
        : keeper_(std::move(keeper)), addr_(addr), size_(size)
    {}
    uint8_t *addr() const { return addr_; }
    size_t size() const { return size_; }

  private:
    std::shared_ptr<const void> keeper_; // keeps the mapping at addr_ alive
    uint8_t *addr_;
    size_t size_;
};
using BufferRef = std::shared_ptr<const Buffer>;

// The memory behind `fd` when it holds at least `need` bytes, or null.
BufferRef buffer_open(int fd, size_t need);

// The buffer behind an imported handle, or null.
BufferRef buffer_find(rga_buffer_handle_t handle);

} // namespace rga
