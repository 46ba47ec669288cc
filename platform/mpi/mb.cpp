// Buffer blocks as memfd regions: a real descriptor that others can mmap or import,
// mapped once into this process.

#include "mb_internal.h"
#include "mpi_errno.h"
#include "mpi_mb.h"
#include "mpi_sys.h"
#include "mpi_testing.h"
#include "sys_internal.h"

#include "fault_inject.h"

#include <map>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace {

struct Block {
    int fd;
    void *addr;
    size_t size;
};

// Handles are ids, never addresses, so a stale or made-up handle is found missing
// instead of being dereferenced. Both maps are guarded by g_mb_mutex.
std::mutex g_mb_mutex;
std::map<uintptr_t, Block> g_blocks;          // handle id -> block
std::map<uintptr_t, uintptr_t> g_by_address;  // mapping start -> handle id
uintptr_t g_next_id = 1;

MB_BLK to_handle(uintptr_t id)
{
    return reinterpret_cast<MB_BLK>(id);
}

uintptr_t to_id(MB_BLK blk)
{
    return reinterpret_cast<uintptr_t>(blk);
}

void block_unmap(const Block &block)
{
    munmap(block.addr, block.size);
    close(block.fd);
}

// Runs with g_mb_mutex held.
const Block *find_block(MB_BLK blk)
{
    auto it = g_blocks.find(to_id(blk));
    return it == g_blocks.end() ? nullptr : &it->second;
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
    if (size == 0)
        return nullptr;
    int fd = memfd_create("rk-mb", MFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
        close(fd);
        return nullptr;
    }
    void *addr = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (addr == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(g_mb_mutex);
    uintptr_t id = g_next_id++;
    g_blocks[id] = Block{fd, addr, size};
    g_by_address[reinterpret_cast<uintptr_t>(addr)] = id;
    return to_handle(id);
}

RK_S32 mb_block_release(MB_BLK blk)
{
    Block block{};
    {
        std::lock_guard<std::mutex> lock(g_mb_mutex);
        auto it = g_blocks.find(to_id(blk));
        if (it == g_blocks.end())
            return RK_ERR_MB_UNEXIST;
        block = it->second;
        g_by_address.erase(reinterpret_cast<uintptr_t>(block.addr));
        g_blocks.erase(it);
    }
    block_unmap(block);
    return RK_SUCCESS;
}

void *mb_block_addr(MB_BLK blk, size_t *size)
{
    std::lock_guard<std::mutex> lock(g_mb_mutex);
    const Block *block = find_block(blk);
    if (block == nullptr)
        return nullptr;
    *size = block->size;
    return block->addr;
}

void mb_block_release_all()
{
    std::map<uintptr_t, Block> blocks;
    {
        std::lock_guard<std::mutex> lock(g_mb_mutex);
        blocks.swap(g_blocks);
        g_by_address.clear();
    }
    for (const auto &entry : blocks)
        block_unmap(entry.second);
}

size_t mpi_test_block_count(void)
{
    std::lock_guard<std::mutex> lock(g_mb_mutex);
    return g_blocks.size();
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
    MB_BLK made = mb_block_create(len);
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
    return block == nullptr ? nullptr : block->addr;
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
    return where < it->first + block.size ? to_handle(it->second) : nullptr;
}

extern "C" RK_U64 RK_MPI_MB_GetSize(MB_BLK blk)
{
    std::lock_guard<std::mutex> lock(g_mb_mutex);
    const Block *block = find_block(blk);
    return block == nullptr ? 0 : block->size;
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
