// The memory-mapped display file of the simulated panel.

#include "display_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr char kMagic[8] = {'P', 'A', 'N', 'E', 'L', 'F', 'B', '1'};
constexpr RK_U32 kBytesPerPixel = 4;

void put_u32(RK_U8 *at, RK_U32 value)
{
    // memcpy stores in the machine's byte order and works at any alignment.
    std::memcpy(at, &value, sizeof(value)); // the board and this machine are little-endian
}

} // namespace

std::unique_ptr<DisplayFile> DisplayFile::open(const char *path, RK_U32 width, RK_U32 height)
{
    std::unique_ptr<DisplayFile> file(new DisplayFile());
    file->width_ = width;
    file->height_ = height;
    // The cast to size_t makes the pixel product 64-bit. Example: 800×480 gives 64 + 1,536,000 =
    // 1,536,064 bytes.
    file->size_ = kDisplayFileHeader + static_cast<size_t>(width) * height * kBytesPerPixel;
    file->fd_ = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // Resizing in place (never to 0 first) keeps a reader's mapping valid across a restart.
    if (file->fd_ < 0 || ftruncate(file->fd_, static_cast<off_t>(file->size_)) != 0) {
        std::fprintf(stderr, "panel: cannot open display file %s: %s\n", path, strerror(errno));
        // Returning here destroys `file`; the destructor closes the descriptor, and map_ is still
        // null, so nothing is unmapped.
        return nullptr;
    }
    // MAP_SHARED makes the writes reach the file and every other process's mapping of it.
    void *map = mmap(nullptr, file->size_, PROT_READ | PROT_WRITE, MAP_SHARED, file->fd_, 0);
    if (map == MAP_FAILED) {
        std::fprintf(stderr, "panel: cannot map display file %s: %s\n", path, strerror(errno));
        return nullptr;
    }
    file->map_ = static_cast<RK_U8 *>(map);
    // Clearing comes first, so old pixels and the counter at byte 24 read as 0 before the header
    // fields at offsets 8 to 20 are written.
    std::memset(file->map_, 0, file->size_);
    std::memcpy(file->map_, kMagic, sizeof(kMagic));
    put_u32(file->map_ + 8, width);
    put_u32(file->map_ + 12, height);
    put_u32(file->map_ + 16, width * kBytesPerPixel);
    put_u32(file->map_ + 20, RK_FMT_BGRA8888);
    return file;
}

DisplayFile::~DisplayFile()
{
    // The null and negative checks let a partly opened file be destroyed.
    if (map_ != nullptr)
        munmap(map_, size_);
    if (fd_ >= 0)
        close(fd_);
}

void DisplayFile::put(const RK_U8 *src, RK_U32 src_stride, RK_U32 x, RK_U32 y, RK_U32 width,
                      RK_U32 height)
{
    const size_t stride = static_cast<size_t>(width_) * kBytesPerPixel;
    // Offsets are computed in size_t, and put does no bounds checks of its own.
    RK_U8 *dst = map_ + kDisplayFileHeader + y * stride + static_cast<size_t>(x) * kBytesPerPixel;
    const size_t row = static_cast<size_t>(width) * kBytesPerPixel;
    // One copy is enough when the rectangle spans whole panel rows and the source rows are packed
    // the same way. Example: 800-pixel rows on an 800-wide panel are 3200 bytes on both sides.
    if (row == stride && src_stride == stride) {
        std::memcpy(dst, src, row * height);
        return;
    }
    for (RK_U32 r = 0; r < height; ++r)
        std::memcpy(dst + r * stride, src + static_cast<size_t>(r) * src_stride, row);
}

// The release store orders the earlier pixel copies before the counter, so a reader that loads the
// counter with acquire sees the pixels it counts; offset 24 is 8-byte aligned because the mapping
// starts on a page boundary.
void DisplayFile::set_counter(RK_U64 count)
{
    // Readers in other threads or processes load the counter, then the pixels.
    __atomic_store_n(reinterpret_cast<RK_U64 *>(map_ + kDisplayFileCounterAt), count,
                     __ATOMIC_RELEASE);
}
