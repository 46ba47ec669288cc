// The memory-mapped display file of the simulated screen.

#include "display_file_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr char kMagic[8] = {'P', 'A', 'N', 'E', 'L', 'F', 'B', '1'};
constexpr uint32_t kBytesPerPixel = 4;

void put_u32(uint8_t *at, uint32_t value)
{
    std::memcpy(at, &value, sizeof(value)); // the board and this machine are little-endian
}

} // namespace

std::unique_ptr<DisplayFileWriter> DisplayFileWriter::open(const char *path, uint32_t width,
                                                           uint32_t height)
{
    // Each early return below drops `file`, and its destructor closes whatever descriptor was
    // opened; map_ is still null then, so nothing is unmapped.
    std::unique_ptr<DisplayFileWriter> file(new DisplayFileWriter());
    file->width_ = width;
    file->height_ = height;
    // Header plus tightly packed rows; for 1280x720 that is 64 + 1280 * 720 * 4 = 3,686,464 bytes.
    file->size_ = kDisplayFileHeader + static_cast<size_t>(width) * height * kBytesPerPixel;
    file->fd_ = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // Resizing in place (never to 0 first) keeps a reader's mapping valid across a restart.
    if (file->fd_ < 0 || ftruncate(file->fd_, static_cast<off_t>(file->size_)) != 0) {
        std::fprintf(stderr, "panel: cannot open display file %s: %s\n", path, strerror(errno));
        return nullptr;
    }
    void *map = mmap(nullptr, file->size_, PROT_READ | PROT_WRITE, MAP_SHARED, file->fd_, 0);
    if (map == MAP_FAILED) {
        std::fprintf(stderr, "panel: cannot map display file %s: %s\n", path, strerror(errno));
        return nullptr;
    }
    file->map_ = static_cast<uint8_t *>(map);
    // Zeroing the whole mapping clears the pixels a previous run left and sets the counter at byte
    // 24 to 0 before the header fields go in.
    std::memset(file->map_, 0, file->size_);
    std::memcpy(file->map_, kMagic, sizeof(kMagic));
    put_u32(file->map_ + 8, width);
    put_u32(file->map_ + 12, height);
    put_u32(file->map_ + 16, width * kBytesPerPixel);
    put_u32(file->map_ + 20, kDisplayFileFormatBgra8888);
    return file;
}

DisplayFileWriter::~DisplayFileWriter()
{
    if (map_ != nullptr)
        munmap(map_, size_);
    if (fd_ >= 0)
        close(fd_);
}

void DisplayFileWriter::put(const uint8_t *src, uint32_t src_stride, uint32_t x, uint32_t y,
                            uint32_t width, uint32_t height)
{
    const size_t stride = static_cast<size_t>(width_) * kBytesPerPixel;
    uint8_t *dst = map_ + kDisplayFileHeader + y * stride + static_cast<size_t>(x) * kBytesPerPixel;
    const size_t row = static_cast<size_t>(width) * kBytesPerPixel;
    // When the rows span the full screen width and the source has the same stride, the region is
    // one contiguous block and goes in one memcpy; otherwise each row lands `stride` bytes below
    // the last, read `src_stride` bytes apart.
    if (row == stride && src_stride == stride) {
        std::memcpy(dst, src, row * height);
        return;
    }
    for (uint32_t r = 0; r < height; ++r)
        std::memcpy(dst + r * stride, src + static_cast<size_t>(r) * src_stride, row);
}

// The release store orders every pixel that put stored before the counter, so a reader that loads
// this count with acquire also sees that frame's pixels.
void DisplayFileWriter::set_counter(uint64_t count)
{
    // Readers in other threads or processes load the counter, then the pixels.
    __atomic_store_n(reinterpret_cast<uint64_t *>(map_ + kDisplayFileCounterAt), count,
                     __ATOMIC_RELEASE);
}
