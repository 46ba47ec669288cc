// Buffer blocks as memfd regions: a real descriptor that others can mmap or import,
// mapped once into this process. Blocks that the user frees and allocates again at
// one size (a buffer made for every pass of a loop) keep their memory, mapping and
// descriptor in a small pool, so such a loop makes no system call after it has run
// twice. The stand-in's own blocks (frames, graphics buffers) live long and go back
// at once.

#include "mb_internal.h"
#include "mpi_errno.h"
#include "mpi_mb.h"
#include "mpi_mb_memory.h"
#include "mpi_sys.h"
#include "mpi_testing.h"
#include "sys_internal.h"

#include "fault_inject.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

MbMemory::~MbMemory()
{
    munmap(addr_, size_);
}

namespace {

struct Block {
    int fd = -1;
    MbMemoryRef memory;
    bool pooled = false; // a user's block (RK_MPI_SYS_MmzAlloc): may wait in the pool
};

// Freed blocks that wait for an allocation of their size, at most kIdleMax of them,
// oldest first. Only a size freed before is kept: most blocks are freed once (a
// channel's buffers when it stops), and their memory should go back at once.
constexpr size_t kIdleMax = 2;
constexpr size_t kFreedSizesMax = 8;

// Handles are ids, never addresses, so a stale or made-up handle is found missing
// instead of being dereferenced; a block allocated again from the pool gets a new id.
// Everything below is guarded by g_mb_mutex.
std::mutex g_mb_mutex;
std::map<uintptr_t, Block> g_blocks;         // handle id -> block
std::map<uintptr_t, uintptr_t> g_by_address; // mapping start -> handle id
std::map<int, uintptr_t> g_by_fd;            // descriptor -> handle id
std::deque<Block> g_idle;
std::deque<size_t> g_freed_sizes; // sizes of the latest frees, newest last
uintptr_t g_next_id = 1;

MB_BLK to_handle(uintptr_t id)
{
    return reinterpret_cast<MB_BLK>(id);
}

uintptr_t to_id(MB_BLK blk)
{
    return reinterpret_cast<uintptr_t>(blk);
}

uintptr_t address_of(const Block &block)
{
    return reinterpret_cast<uintptr_t>(block.memory->addr());
}

// Closes the descriptor now; the memory goes when its last reference does.
void block_drop(Block *block)
{
    if (block->fd >= 0)
        close(block->fd);
    block->fd = -1;
    block->memory.reset();
}

// Runs with g_mb_mutex held.
const Block *find_block(MB_BLK blk)
{
    auto it = g_blocks.find(to_id(blk));
    return it == g_blocks.end() ? nullptr : &it->second;
}

// A waiting block of exactly `size` bytes, taken out of the pool; runs with
// g_mb_mutex held.
bool idle_take_locked(size_t size, Block *out)
{
    auto it = std::find_if(g_idle.begin(), g_idle.end(),
                           [size](const Block &b) { return b.memory->size() == size; });
    if (it == g_idle.end())
        return false;
    *out = std::move(*it);
    g_idle.erase(it);
    return true;
}

Block block_make_fresh(size_t size)
{
    Block block;
    int fd = memfd_create("rk-mb", MFD_CLOEXEC);
    if (fd < 0)
        return block;
    void *addr = MAP_FAILED;
    if (ftruncate(fd, static_cast<off_t>(size)) == 0)
        addr = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (addr == MAP_FAILED) {
        close(fd);
        return block;
    }
    block.fd = fd;
    block.memory = std::make_shared<const MbMemory>(static_cast<uint8_t *>(addr), size);
    return block;
}

// A block registered under a new handle: from the pool when `pooled` and one of that
// size waits there, else fresh and zero-filled. Null when no memory can be had.
MB_BLK block_make(size_t size, bool pooled)
{
    Block block;
    if (pooled) {
        std::lock_guard<std::mutex> lock(g_mb_mutex);
        idle_take_locked(size, &block);
    }
    if (!block.memory)
        block = block_make_fresh(size);
    if (!block.memory)
        return nullptr;
    block.pooled = pooled;
    std::lock_guard<std::mutex> lock(g_mb_mutex);
    uintptr_t id = g_next_id++;
    g_by_address[address_of(block)] = id;
    g_by_fd[block.fd] = id;
    g_blocks[id] = std::move(block);
    return to_handle(id);
}

// Whether a block of `size` bytes was freed lately; remembers this free. Runs with
// g_mb_mutex held.
bool size_recurs_locked(size_t size)
{
    bool seen = std::find(g_freed_sizes.begin(), g_freed_sizes.end(), size) != g_freed_sizes.end();
    if (!seen) {
        g_freed_sizes.push_back(size);
        if (g_freed_sizes.size() > kFreedSizesMax)
            g_freed_sizes.pop_front();
    }
    return seen;
}

// Puts a freed block in the pool when it may wait there; what must go instead is
// left in *block, and a block pushed out of a full pool in *evicted. Memory that an
// importer still holds never waits: a new block must not show through its handle.
// Runs with g_mb_mutex held.
void idle_offer_locked(Block *block, Block *evicted)
{
    if (!block->pooled || block->memory.use_count() != 1 ||
        !size_recurs_locked(block->memory->size()))
        return;
    g_idle.push_back(std::move(*block));
    *block = Block{};
    if (g_idle.size() > kIdleMax) {
        *evicted = std::move(g_idle.front());
        g_idle.pop_front();
    }
}

bool fail_now(const char *op, RK_S32 *code)
{
    long long injected = 0;
    if (!fault_take(op, &injected))
        return false;
    *code = static_cast<RK_S32>(injected);
    return true;
}

} // namespace

MB_BLK mb_block_create(size_t size)
{
    return size == 0 ? nullptr : block_make(size, false);
}

RK_S32 mb_block_release(MB_BLK blk)
{
    Block block, evicted;
    {
        std::lock_guard<std::mutex> lock(g_mb_mutex);
        auto it = g_blocks.find(to_id(blk));
        if (it == g_blocks.end())
            return RK_ERR_MB_UNEXIST;
        block = std::move(it->second);
        g_blocks.erase(it);
        g_by_address.erase(address_of(block));
        g_by_fd.erase(block.fd);
        idle_offer_locked(&block, &evicted);
    }
    block_drop(&block);
    block_drop(&evicted);
    return RK_SUCCESS;
}

void *mb_block_addr(MB_BLK blk, size_t *size)
{
    std::lock_guard<std::mutex> lock(g_mb_mutex);
    const Block *block = find_block(blk);
    if (block == nullptr)
        return nullptr;
    *size = block->memory->size();
    return block->memory->addr();
}

void mb_block_release_all()
{
    std::vector<Block> dropped;
    {
        std::lock_guard<std::mutex> lock(g_mb_mutex);
        for (auto &entry : g_blocks)
            dropped.push_back(std::move(entry.second));
        for (Block &block : g_idle)
            dropped.push_back(std::move(block));
        g_blocks.clear();
        g_by_address.clear();
        g_by_fd.clear();
        g_idle.clear();
        g_freed_sizes.clear();
    }
    for (Block &block : dropped)
        block_drop(&block);
}

MbMemoryRef mb_memory_find_fd(int fd)
{
    std::lock_guard<std::mutex> lock(g_mb_mutex);
    auto it = g_by_fd.find(fd);
    return it == g_by_fd.end() ? nullptr : g_blocks.at(it->second).memory;
}

size_t mpi_test_block_count(void)
{
    std::lock_guard<std::mutex> lock(g_mb_mutex);
    return g_blocks.size();
}

size_t mpi_test_block_idle_count(void)
{
    std::lock_guard<std::mutex> lock(g_mb_mutex);
    return g_idle.size();
}

extern "C" RK_S32 RK_MPI_SYS_MmzAlloc(MB_BLK *blk, const RK_CHAR *mmb_name,
                                      const RK_CHAR *zone_name, RK_U32 len)
{
    (void)mmb_name;
    (void)zone_name;
    RK_S32 code = 0;
    if (fail_now("RK_MPI_SYS_MmzAlloc", &code))
        return code;
    if (!sys_is_ready())
        return RK_ERR_SYS_NOTREADY;
    if (blk == nullptr)
        return RK_ERR_SYS_NULL_PTR;
    if (len == 0)
        return RK_ERR_SYS_ILLEGAL_PARAM;
    MB_BLK made = block_make(len, true);
    if (made == nullptr)
        return RK_ERR_SYS_NOMEM;
    *blk = made;
    return RK_SUCCESS;
}

extern "C" RK_S32 RK_MPI_SYS_MmzFree(MB_BLK blk)
{
    RK_S32 code = 0;
    if (fail_now("RK_MPI_SYS_MmzFree", &code))
        return code;
    if (!sys_is_ready())
        return RK_ERR_SYS_NOTREADY;
    return mb_block_release(blk);
}

extern "C" RK_S32 RK_MPI_MB_Handle2Fd(MB_BLK blk)
{
    RK_S32 code = 0;
    if (fail_now("RK_MPI_MB_Handle2Fd", &code))
        return code;
    std::lock_guard<std::mutex> lock(g_mb_mutex);
    const Block *block = find_block(blk);
    return block == nullptr ? RK_ERR_MB_UNEXIST : block->fd;
}

extern "C" RK_VOID *RK_MPI_MB_Handle2VirAddr(MB_BLK blk)
{
    RK_S32 code = 0;
    if (fail_now("RK_MPI_MB_Handle2VirAddr", &code))
        return nullptr;
    std::lock_guard<std::mutex> lock(g_mb_mutex);
    const Block *block = find_block(blk);
    return block == nullptr ? nullptr : block->memory->addr();
}

extern "C" MB_BLK RK_MPI_MB_VirAddr2Handle(RK_VOID *addr)
{
    RK_S32 code = 0;
    if (fail_now("RK_MPI_MB_VirAddr2Handle", &code) || addr == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_mb_mutex);
    uintptr_t where = reinterpret_cast<uintptr_t>(addr);
    auto it = g_by_address.upper_bound(where);
    if (it == g_by_address.begin())
        return nullptr;
    --it;
    const Block &block = g_blocks.at(it->second);
    return where < it->first + block.memory->size() ? to_handle(it->second) : nullptr;
}

extern "C" RK_U64 RK_MPI_MB_GetSize(MB_BLK blk)
{
    std::lock_guard<std::mutex> lock(g_mb_mutex);
    const Block *block = find_block(blk);
    return block == nullptr ? 0 : block->memory->size();
}

extern "C" RK_S32 RK_MPI_MB_DestroyPool(MB_POOL pool)
{
    RK_S32 code = 0;
    if (fail_now("RK_MPI_MB_DestroyPool", &code))
        return code;
    if (!sys_is_ready())
        return RK_ERR_MB_NOTREADY;
    return pool == MB_INVALID_POOLID ? RK_ERR_MB_ILLEGAL_PARAM : RK_ERR_MB_UNEXIST;
}
