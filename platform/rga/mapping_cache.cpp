// Mappings kept for buffers that are imported more than once.

#include "rga_buffer_internal.h"

#include <algorithm>
#include <list>
#include <mutex>
#include <sys/mman.h>

namespace rga
{

Mapping::~Mapping()
{
    munmap(addr_, size_);
}

namespace
{

struct Identity {
    dev_t dev;
    ino_t ino;
    size_t size;
    bool operator==(const Identity &other) const
    {
        return dev == other.dev && ino == other.ino && size == other.size;
    }
};

struct Kept {
    Identity id;
    MappingRef mapping;
};

// Buffers seen once and buffers kept mapped, most recent first. A kept mapping holds
// its buffer alive, so no other buffer can take its identity meanwhile; the number
// of kept mappings that no handle uses is bounded, and the oldest go first.
constexpr size_t kSeenMax = 64;
constexpr size_t kIdleKeptMax = 8;
std::mutex g_cache_mutex; // guards g_seen and g_kept
std::list<Identity> g_seen;
std::list<Kept> g_kept;

MappingRef mapping_make(int fd, size_t size)
{
    void *addr = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (addr == MAP_FAILED)
        return nullptr;
    return std::make_shared<const Mapping>(static_cast<uint8_t *>(addr), size);
}

// Runs with g_cache_mutex held. Idle mappings beyond the bound are handed to
// `dropped`, to be unmapped after the lock is let go.
void kept_trim(std::list<Kept> *dropped)
{
    size_t idle = 0;
    for (auto it = g_kept.begin(); it != g_kept.end();) {
        bool in_use = it->mapping.use_count() > 1;
        if (in_use || ++idle <= kIdleKeptMax) {
            ++it;
            continue;
        }
        auto next = std::next(it);
        dropped->splice(dropped->end(), g_kept, it);
        it = next;
    }
}

// Runs with g_cache_mutex held. True when the buffer was seen before.
bool seen_before(const Identity &id)
{
    auto it = std::find(g_seen.begin(), g_seen.end(), id);
    if (it != g_seen.end()) {
        g_seen.erase(it);
        return true;
    }
    g_seen.push_front(id);
    if (g_seen.size() > kSeenMax)
        g_seen.pop_back();
    return false;
}

} // namespace

MappingRef mapping_cache_get(int fd, dev_t dev, ino_t ino, size_t size)
{
    const Identity id{dev, ino, size};
    std::list<Kept> dropped; // unmapped after the lock is let go
    std::lock_guard<std::mutex> lock(g_cache_mutex);
    auto kept =
        std::find_if(g_kept.begin(), g_kept.end(), [&](const Kept &k) { return k.id == id; });
    if (kept != g_kept.end()) {
        g_kept.splice(g_kept.begin(), g_kept, kept);
        return g_kept.front().mapping;
    }
    if (!seen_before(id))
        return nullptr;
    MappingRef mapping = mapping_make(fd, size);
    if (mapping) {
        g_kept.push_front(Kept{id, mapping});
        kept_trim(&dropped);
    }
    return mapping;
}

} // namespace rga
