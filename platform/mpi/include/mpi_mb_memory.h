#pragma once
// For the other stand-ins (the 2D engine): the one CPU mapping of a buffer block, found
// by the block's descriptor, so that they work on the block where it lies instead of
// mapping it a second time.

#include <cstddef>
#include <cstdint>
#include <memory>

// A block's memory, mapped once into this process. It stays mapped while a reference
// to it lives, also after the block is freed, as a DMA buffer lives on while an
// importer holds it; such memory is not handed to a new block until it is let go.
class MbMemory {
  public:
    MbMemory(uint8_t *addr, size_t size) : addr_(addr), size_(size) {}
    ~MbMemory(); // unmaps
    MbMemory(const MbMemory &) = delete;
    MbMemory &operator=(const MbMemory &) = delete;
    uint8_t *addr() const { return addr_; }
    size_t size() const { return size_; }

  private:
    uint8_t *addr_;
    size_t size_;
};
using MbMemoryRef = std::shared_ptr<const MbMemory>;

// The memory of the live block whose descriptor is `fd`; null when no block has that
// descriptor (a descriptor of another kind, or a duplicate made by the caller).
// Thread-safe.
MbMemoryRef mb_memory_find_fd(int fd);
