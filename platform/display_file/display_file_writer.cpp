// The memory-mapped display file of the simulated screen.

#include "display_file_writer.h"

#include "display_file_rows.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

uint64_t *u64_at(uint8_t *map, size_t at)
{
    return reinterpret_cast<uint64_t *>(map + at);
}

void put_u32(uint8_t *at, uint32_t value)
{
    std::memcpy(at, &value, sizeof(value)); // the board and this machine are little-endian
}

} // namespace

std::unique_ptr<DisplayFileWriter> DisplayFileWriter::open(const char *path, uint32_t width,
                                                           uint32_t height)
{
    std::unique_ptr<DisplayFileWriter> file(new DisplayFileWriter());
    file->width_ = width;
    file->height_ = height;
    file->size_ =
        kDisplayFileHeader + static_cast<size_t>(width) * height * kDisplayFileBytesPerPixel;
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
    std::memset(file->map_, 0, file->size_);
    std::memcpy(file->map_, kDisplayFileMagic, sizeof(kDisplayFileMagic));
    put_u32(file->map_ + kDisplayFileWidthAt, width);
    put_u32(file->map_ + kDisplayFileHeightAt, height);
    put_u32(file->map_ + kDisplayFileStrideAt, width * kDisplayFileBytesPerPixel);
    put_u32(file->map_ + kDisplayFileFormatAt, kDisplayFileFormatBgra8888);
    return file;
}

DisplayFileWriter::~DisplayFileWriter()
{
    if (map_ != nullptr)
        munmap(map_, size_);
    if (fd_ >= 0)
        close(fd_);
}

// A reader that copied pixels of this frame sees the new number when it looks again
// after its copy, and copies anew.
void DisplayFileWriter::begin_frame()
{
    __atomic_store_n(u64_at(map_, kDisplayFileWritingAt), counter_ + 1, __ATOMIC_RELAXED);
    writing_ = true;
}

void DisplayFileWriter::put(const uint8_t *src, uint32_t src_stride, uint32_t x, uint32_t y,
                            uint32_t width, uint32_t height)
{
    if (!writing_)
        begin_frame();
    const size_t stride = static_cast<size_t>(width_) * kDisplayFileBytesPerPixel;
    uint8_t *dst = map_ + kDisplayFileHeader + y * stride + size_t{x} * kDisplayFileBytesPerPixel;
    for (uint32_t r = 0; r < height; ++r)
        display_file_row_store(dst + r * stride, src + size_t{r} * src_stride, width);
}

void DisplayFileWriter::set_counter(uint64_t count)
{
    // Readers in other threads or processes load the counter, then the pixels.
    __atomic_store_n(u64_at(map_, kDisplayFileCounterAt), count, __ATOMIC_RELEASE);
    counter_ = count;
    writing_ = false;
}
