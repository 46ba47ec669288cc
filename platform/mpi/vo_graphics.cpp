// Graphics frame buffers: BGRA pictures in buffer blocks, for drawing and showing.

#include "mb_internal.h"
#include "op_check.h"
#include "vo_internal.h"

#include <set>

namespace {

// Caps each side so the byte size fits in RK_U32: 4096*4096*4 = 67,108,864.
constexpr RK_U32 kMaxSide = 4096;
constexpr RK_U32 kBytesPerPixel = 4;

// Blocks made here and not yet destroyed; guarded by g_graphics_mutex.
std::mutex g_graphics_mutex;
// Lets destroy refuse any block that was not made here, or that was already destroyed.
std::set<MB_BLK> g_graphics;

// RK_MPI_SYS_Exit frees the blocks themselves.
void graphics_on_exit()
{
    std::lock_guard<std::mutex> lock(g_graphics_mutex);
    // Forgets the handles only. The blocks themselves are freed by RK_MPI_SYS_Exit.
    g_graphics.clear();
}

bool graphics_format_supported(RK_U32 format)
{
    return format == RK_FMT_BGRA8888 || format == RK_FMT_RGBA8888 || format == RK_FMT_ARGB8888 ||
           format == RK_FMT_ABGR8888;
}

} // namespace

// Returns the buffer's size in bytes, or 0 on any failure, with no error code. For example,
// 1920x1080 gives 1920*1080*4 = 8,294,400.
extern "C" RK_U32 RK_MPI_VO_CreateGraphicsFrameBuffer(RK_U32 width, RK_U32 height, RK_U32 format,
                                                      MB_BLK *blk)
{
    RK_S32 code = 0;
    if (op_refused("RK_MPI_VO_CreateGraphicsFrameBuffer", RK_ID_VO, &code))
        return 0;
    sys_on_exit(graphics_on_exit);
    if (blk == nullptr || width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
        !graphics_format_supported(format))
        return 0;
    const RK_U32 size = width * height * kBytesPerPixel;
    MB_BLK made = mb_block_create(size);
    if (made == nullptr)
        return 0;
    std::lock_guard<std::mutex> lock(g_graphics_mutex);
    // The handle is recorded before it is given to the caller, so an immediate destroy finds it.
    g_graphics.insert(made);
    *blk = made;
    return size;
}

extern "C" RK_S32 RK_MPI_VO_DestroyGraphicsFrameBuffer(MB_BLK blk)
{
    RK_S32 code = 0;
    if (op_refused("RK_MPI_VO_DestroyGraphicsFrameBuffer", RK_ID_VO, &code))
        return code;
    {
        std::lock_guard<std::mutex> lock(g_graphics_mutex);
        // The handle is removed before the block is released, so a second destroy of the same
        // handle gets RK_ERR_UNEXIST instead of a double release.
        if (g_graphics.erase(blk) == 0)
            return vo_err(RK_ERR_UNEXIST);
    }
    // The release status is passed back unchanged.
    return mb_block_release(blk);
}
