/*
 * Tests memory blocks. An allocation gives zeroed shared memory reachable through both a
 * descriptor and a mapping, and any address inside a block leads back to its handle. Bad or freed
 * handles get error codes. Freed blocks of a known size wait idle to be lent again, at most two
 * per size, until framework exit releases them. The MediaFrameworkTest fixture runs most tests,
 * while the FrameworkLifecycle tests drive RK_MPI_SYS_Init and RK_MPI_SYS_Exit themselves.
 */
#include "fault_inject.h"
#include "media_framework.h"
#include "mpi_mb_memory.h"
#include "mpi_testing.h"
#include "rockit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <set>
#include <vector>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using BufferBlocks = MediaFrameworkTest;

// fcntl with F_GETFD returns -1 for a descriptor that is not open, so this tells whether a block's
// descriptor was closed.
bool fd_is_open(int fd)
{
    return fcntl(fd, F_GETFD) != -1;
}

TEST(ErrorCodes, FollowTheFrameworkLayout)
{
    // Fixed values pin the bit layout that RK_ERR_MAKE produces from a module and an error.
    EXPECT_EQ(static_cast<uint32_t>(RK_ERR_MAKE(RK_ID_VI, RK_ERR_NOT_CONFIG)), 0xA0088007u);
    EXPECT_EQ(static_cast<uint32_t>(RK_ERR_MAKE(RK_ID_VENC, RK_ERR_NOT_SUPPORT)), 0xA0048008u);
    EXPECT_EQ(static_cast<uint32_t>(RK_ERR_SYS_NOTREADY), 0xA0028010u);
    EXPECT_EQ(static_cast<uint32_t>(RK_ERR_MB_UNEXIST), 0xA0018005u);
    // The top bit is set in these values, so as a signed status they are below zero.
    EXPECT_LT(RK_ERR_MB_UNEXIST, 0); // negative as a signed status, so "< 0" tests work
}

TEST_F(BufferBlocks, AllocatedBlockIsSharedMemoryBehindARealDescriptor)
{
    MB_BLK blk = nullptr;
    // 12293 bytes is not a multiple of the 4096-byte page, so fstat and GetSize must report the
    // exact length rather than a rounded one.
    ASSERT_EQ(RK_MPI_SYS_MmzAlloc(&blk, nullptr, nullptr, 4096 * 3 + 5), RK_SUCCESS);
    int fd = RK_MPI_MB_Handle2Fd(blk);
    ASSERT_GE(fd, 0);
    struct stat st {};
    ASSERT_EQ(fstat(fd, &st), 0);
    EXPECT_EQ(st.st_size, 4096 * 3 + 5);
    EXPECT_EQ(RK_MPI_MB_GetSize(blk), 4096u * 3 + 5);

    auto *cpu = static_cast<unsigned char *>(RK_MPI_MB_Handle2VirAddr(blk));
    ASSERT_NE(cpu, nullptr);
    EXPECT_EQ(cpu[0], 0); // fresh blocks are zero
    std::memset(cpu, 0x5A, 4096 * 3 + 5);
    // A second mapping through the descriptor sees the same bytes: what the RGA
    // engine and the display rely on.
    void *other = mmap(nullptr, 4096 * 3 + 5, PROT_READ, MAP_SHARED, fd, 0);
    ASSERT_NE(other, MAP_FAILED);
    // Byte 12292 is the last one, read through the second mapping.
    EXPECT_EQ(static_cast<unsigned char *>(other)[4096 * 3 + 4], 0x5A);
    munmap(other, 4096 * 3 + 5);

    EXPECT_EQ(RK_MPI_SYS_MmzFree(blk), RK_SUCCESS);
    // Freeing the block closes its descriptor.
    EXPECT_FALSE(fd_is_open(fd));
}

TEST_F(BufferBlocks, AnyAddressInsideABlockFindsIt)
{
    MB_BLK a = nullptr, b = nullptr;
    ASSERT_EQ(RK_MPI_SYS_MmzAlloc(&a, nullptr, nullptr, 1000), RK_SUCCESS);
    ASSERT_EQ(RK_MPI_SYS_MmzAlloc(&b, nullptr, nullptr, 2000), RK_SUCCESS);
    auto *pa = static_cast<char *>(RK_MPI_MB_Handle2VirAddr(a));
    auto *pb = static_cast<char *>(RK_MPI_MB_Handle2VirAddr(b));
    EXPECT_EQ(RK_MPI_MB_VirAddr2Handle(pa), a);
    EXPECT_EQ(RK_MPI_MB_VirAddr2Handle(pa + 999), a);
    EXPECT_EQ(RK_MPI_MB_VirAddr2Handle(pb + 1234), b);
    // A null pointer and an address on the stack lie in no block, so they give no handle.
    EXPECT_EQ(RK_MPI_MB_VirAddr2Handle(nullptr), nullptr);
    int on_stack = 0;
    EXPECT_EQ(RK_MPI_MB_VirAddr2Handle(&on_stack), nullptr);
    EXPECT_EQ(RK_MPI_SYS_MmzFree(a), RK_SUCCESS);
    // After the free, the old address no longer finds a block.
    EXPECT_EQ(RK_MPI_MB_VirAddr2Handle(pa), nullptr);
    EXPECT_EQ(RK_MPI_SYS_MmzFree(b), RK_SUCCESS);
}

TEST_F(BufferBlocks, BadAndFreedHandlesGetErrorsNotCrashes)
{
    MB_BLK blk = nullptr;
    ASSERT_EQ(RK_MPI_SYS_MmzAlloc(&blk, "name", "zone", 64), RK_SUCCESS);
    ASSERT_EQ(RK_MPI_SYS_MmzFree(blk), RK_SUCCESS);
    // This is a handle value no allocation returned. For it, for the freed handle and for null,
    // each call must return an error, null or zero.
    MB_BLK made_up = reinterpret_cast<MB_BLK>(static_cast<uintptr_t>(0xdeadbeef));
    for (MB_BLK bad : {blk, made_up, MB_BLK(nullptr)}) {
        EXPECT_EQ(RK_MPI_SYS_MmzFree(bad), RK_ERR_MB_UNEXIST);
        EXPECT_EQ(RK_MPI_MB_Handle2Fd(bad), RK_ERR_MB_UNEXIST);
        EXPECT_EQ(RK_MPI_MB_Handle2VirAddr(bad), nullptr);
        EXPECT_EQ(RK_MPI_MB_GetSize(bad), 0u);
    }
}

TEST_F(BufferBlocks, BufferAllocatedForEveryPassKeepsItsMemoryUnderNewHandles)
{
    // 1920*1080*3/2 = 3110400 bytes, one 1080p YUV420SP picture.
    const RK_U32 len = 1920 * 1080 * 3 / 2;
    std::vector<MB_BLK> handles;
    std::vector<void *> addrs;
    std::vector<int> fds;
    for (int pass = 0; pass < 5; ++pass) {
        SCOPED_TRACE(pass);
        MB_BLK blk = nullptr;
        ASSERT_EQ(RK_MPI_SYS_MmzAlloc(&blk, nullptr, nullptr, len), RK_SUCCESS);
        int fd = RK_MPI_MB_Handle2Fd(blk);
        struct stat st {};
        ASSERT_EQ(fstat(fd, &st), 0);
        EXPECT_EQ(st.st_size, len);
        handles.push_back(blk);
        addrs.push_back(RK_MPI_MB_Handle2VirAddr(blk));
        fds.push_back(fd);
        ASSERT_EQ(RK_MPI_SYS_MmzFree(blk), RK_SUCCESS);
        // Once freed the handle is dead even while its memory waits idle, so a second free is
        // refused.
        EXPECT_EQ(RK_MPI_MB_Handle2Fd(blk), RK_ERR_MB_UNEXIST);
        EXPECT_EQ(RK_MPI_SYS_MmzFree(blk), RK_ERR_MB_UNEXIST);
    }
    // The first free of a size gives the block back; from the second on it waits.
    EXPECT_EQ(std::set<MB_BLK>(handles.begin(), handles.end()).size(), handles.size());
    // Passes 3 and 4 got the same mapping and descriptor as pass 2, so the idle block was lent out
    // again each time.
    for (int pass = 3; pass < 5; ++pass) {
        EXPECT_EQ(addrs[pass], addrs[2]) << "pass " << pass;
        EXPECT_EQ(fds[pass], fds[2]) << "pass " << pass;
    }
    // One idle block remains after the last free, and its descriptor stays open until exit.
    EXPECT_EQ(mpi_test_block_idle_count(), 1u);
    EXPECT_TRUE(fd_is_open(fds[4]));
    // Exit releases idle blocks too and closes their descriptors.
    ASSERT_EQ(RK_MPI_SYS_Exit(), RK_SUCCESS);
    EXPECT_EQ(mpi_test_block_idle_count(), 0u);
    EXPECT_FALSE(fd_is_open(fds[4]));
    // Starting again leaves the framework running, as it was when the test began.
    ASSERT_EQ(RK_MPI_SYS_Init(), RK_SUCCESS);
}

TEST_F(BufferBlocks, PoolKeepsTwoBlocksAndGivesTheOthersBack)
{
    MB_BLK first = nullptr;
    ASSERT_EQ(RK_MPI_SYS_MmzAlloc(&first, nullptr, nullptr, 8192), RK_SUCCESS);
    // This first block of 8192 bytes is given back on its free. From then on, frees of that size
    // can be kept.
    ASSERT_EQ(RK_MPI_SYS_MmzFree(first), RK_SUCCESS); // the size is known from now on
    MB_BLK blks[4];
    int fds[4];
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(RK_MPI_SYS_MmzAlloc(&blks[i], nullptr, nullptr, 8192), RK_SUCCESS);
        fds[i] = RK_MPI_MB_Handle2Fd(blks[i]);
    }
    for (MB_BLK blk : blks)
        ASSERT_EQ(RK_MPI_SYS_MmzFree(blk), RK_SUCCESS);
    // Of the four blocks freed, two wait idle with their descriptors open and two were closed.
    EXPECT_EQ(mpi_test_block_idle_count(), 2u);
    int open = 0;
    for (int fd : fds)
        open += fd_is_open(fd);
    EXPECT_EQ(open, 2);
    // Another size never takes a waiting block.
    MB_BLK other = nullptr;
    // A 4096-byte request leaves both idle 8192-byte blocks waiting.
    ASSERT_EQ(RK_MPI_SYS_MmzAlloc(&other, nullptr, nullptr, 4096), RK_SUCCESS);
    EXPECT_EQ(mpi_test_block_idle_count(), 2u);
    EXPECT_EQ(RK_MPI_SYS_MmzFree(other), RK_SUCCESS);
}

TEST_F(BufferBlocks, MemoryFoundByDescriptorOutlivesTheBlockAndIsNotLentMeanwhile)
{
    const RK_U32 len = 3 * 4096;
    MB_BLK warm = nullptr;
    ASSERT_EQ(RK_MPI_SYS_MmzAlloc(&warm, nullptr, nullptr, len), RK_SUCCESS);
    ASSERT_EQ(RK_MPI_SYS_MmzFree(warm), RK_SUCCESS); // a size that would be kept
    MB_BLK blk = nullptr;
    ASSERT_EQ(RK_MPI_SYS_MmzAlloc(&blk, nullptr, nullptr, len), RK_SUCCESS);
    int fd = RK_MPI_MB_Handle2Fd(blk);
    // The memory is looked up by descriptor number, and the returned reference keeps it alive.
    MbMemoryRef memory = mb_memory_find_fd(fd);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->addr(), RK_MPI_MB_Handle2VirAddr(blk)); // the block's own mapping
    EXPECT_EQ(memory->size(), len);
    int copy = dup(fd);
    // A dup of the descriptor refers to the same file but has another number, so it is not found.
    EXPECT_EQ(mb_memory_find_fd(copy), nullptr);
    close(copy);
    std::memset(memory->addr(), 0x6B, len);
    ASSERT_EQ(RK_MPI_SYS_MmzFree(blk), RK_SUCCESS);
    // The free ends the lookup by descriptor. Because the reference still holds the memory, it is
    // not kept idle, even though 3*4096 bytes is a size that would be kept.
    EXPECT_EQ(mb_memory_find_fd(fd), nullptr);
    EXPECT_EQ(mpi_test_block_idle_count(), 0u);
    MB_BLK next = nullptr;
    ASSERT_EQ(RK_MPI_SYS_MmzAlloc(&next, nullptr, nullptr, len), RK_SUCCESS);
    // The next block of that size gets other memory, while the held memory keeps the bytes written
    // into it.
    EXPECT_NE(RK_MPI_MB_Handle2VirAddr(next), memory->addr());
    EXPECT_EQ(memory->addr()[len - 1], 0x6B);
    EXPECT_EQ(RK_MPI_SYS_MmzFree(next), RK_SUCCESS);
}

TEST_F(BufferBlocks, RefusesBadArguments)
{
    MB_BLK blk = nullptr;
    EXPECT_EQ(RK_MPI_SYS_MmzAlloc(nullptr, nullptr, nullptr, 64), RK_ERR_SYS_NULL_PTR);
    // A zero length is refused and leaves the output handle null.
    EXPECT_EQ(RK_MPI_SYS_MmzAlloc(&blk, nullptr, nullptr, 0), RK_ERR_SYS_ILLEGAL_PARAM);
    EXPECT_EQ(blk, nullptr);
    // Pool 7 is a valid number that names no pool. MB_INVALID_POOLID is refused as a bad argument.
    EXPECT_EQ(RK_MPI_MB_DestroyPool(7), RK_ERR_MB_UNEXIST);
    EXPECT_EQ(RK_MPI_MB_DestroyPool(MB_INVALID_POOLID), RK_ERR_MB_ILLEGAL_PARAM);
}

TEST_F(BufferBlocks, InjectedFaultsReturnTheChosenCode)
{
    MB_BLK blk = nullptr;
    // Each injected fault hits one call, so the next allocation succeeds.
    fault_inject("RK_MPI_SYS_MmzAlloc", RK_ERR_SYS_NOMEM);
    EXPECT_EQ(RK_MPI_SYS_MmzAlloc(&blk, nullptr, nullptr, 64), RK_ERR_SYS_NOMEM);
    EXPECT_EQ(blk, nullptr);
    ASSERT_EQ(RK_MPI_SYS_MmzAlloc(&blk, nullptr, nullptr, 64), RK_SUCCESS);
    fault_inject("RK_MPI_MB_Handle2Fd", -1);
    EXPECT_EQ(RK_MPI_MB_Handle2Fd(blk), -1);
    // Injected into a function that returns a pointer, the fault makes it return null.
    fault_inject("RK_MPI_MB_Handle2VirAddr", -1);
    EXPECT_EQ(RK_MPI_MB_Handle2VirAddr(blk), nullptr);
    EXPECT_GE(RK_MPI_MB_Handle2Fd(blk), 0);
    EXPECT_EQ(RK_MPI_SYS_MmzFree(blk), RK_SUCCESS);
}

TEST(FrameworkLifecycle, CallsOutsideInitFailWithACode)
{
    // Without the fixture, the framework is not running when the test starts.
    ASSERT_FALSE(mpi_test_sys_running());
    MB_BLK blk = nullptr;
    EXPECT_EQ(RK_MPI_SYS_MmzAlloc(&blk, nullptr, nullptr, 64), RK_ERR_SYS_NOTREADY);
    EXPECT_EQ(RK_MPI_SYS_Exit(), RK_ERR_SYS_NOTREADY);
    ASSERT_EQ(RK_MPI_SYS_Init(), RK_SUCCESS);
    ASSERT_EQ(RK_MPI_SYS_MmzAlloc(&blk, nullptr, nullptr, 64), RK_SUCCESS);
    ASSERT_EQ(RK_MPI_SYS_Exit(), RK_SUCCESS);
    // Exit released the block, and with the framework stopped the free is refused as not ready.
    EXPECT_EQ(RK_MPI_SYS_MmzFree(blk), RK_ERR_SYS_NOTREADY);
    fault_inject("RK_MPI_SYS_Init", RK_ERR_SYS_NOMEM);
    EXPECT_EQ(RK_MPI_SYS_Init(), RK_ERR_SYS_NOMEM);
    // A failed init leaves the framework stopped for the tests that follow.
    EXPECT_FALSE(mpi_test_sys_running());
}

TEST(FrameworkLifecycle, ExitReleasesEveryBlockAndDescriptor)
{
    ASSERT_EQ(RK_MPI_SYS_Init(), RK_SUCCESS);
    // Blocks left by earlier calls are counted here, and the check below adds 3 to this count.
    size_t before = mpi_test_block_count();
    int fds[3];
    for (int &fd : fds) {
        MB_BLK blk = nullptr;
        ASSERT_EQ(RK_MPI_SYS_MmzAlloc(&blk, nullptr, nullptr, 1 << 20), RK_SUCCESS);
        fd = RK_MPI_MB_Handle2Fd(blk);
    }
    EXPECT_EQ(mpi_test_block_count(), before + 3);
    ASSERT_EQ(RK_MPI_SYS_Exit(), RK_SUCCESS);
    // Exit drops every block, not only the three made here.
    EXPECT_EQ(mpi_test_block_count(), 0u);
    for (int fd : fds)
        EXPECT_FALSE(fd_is_open(fd));
    // The framework starts again after a shutdown.
    ASSERT_EQ(RK_MPI_SYS_Init(), RK_SUCCESS);
    ASSERT_EQ(RK_MPI_SYS_Exit(), RK_SUCCESS);
}

} // namespace
