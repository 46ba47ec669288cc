// Reading the display file while its writer may be writing the next frame: a copy is
// whole when the frame counter did not move and no new frame had begun by its end.

#include "display_file_reader.h"

#include "display_file_rows.h"

#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// sane checks this limit before it computes width * 4, so that product is at most 65536 and cannot
// wrap in 32 bits.
constexpr uint32_t kMaxSide = 16384;
// A frame being written is done with within a millisecond or two at the panel's rates.
constexpr std::chrono::milliseconds kRetryPause{1};

uint32_t u32_at(const uint8_t *map, size_t at)
{
    uint32_t value;
    std::memcpy(&value, map + at, sizeof(value)); // the file is little-endian, as this machine
    return value;
}

uint64_t u64_at(const uint8_t *map, size_t at, int order)
{
    // The writer changes both counters while a reader is reading, so they are loaded atomically.
    // Acquire on the counter keeps the pixel reads that follow after it.
    return __atomic_load_n(reinterpret_cast<const uint64_t *>(map + at), order);
}

bool sane(const DisplayFileFrame &f, uint32_t format, size_t file_size)
{
    // For 640x480 the stride must be at least 2560 and a multiple of 4. The file must then hold 64
    // + 2560*480 = 1228864 bytes, a product widened to 64 bits so it cannot wrap.
    return format == kDisplayFileFormatBgra8888 && f.width > 0 && f.height > 0 &&
           f.width <= kMaxSide && f.height <= kMaxSide &&
           f.stride >= f.width * kDisplayFileBytesPerPixel &&
           f.stride % kDisplayFileBytesPerPixel == 0 && // rows of whole pixels
           kDisplayFileHeader + static_cast<uint64_t>(f.stride) * f.height <= file_size;
}

} // namespace

DisplayFileReader::DisplayFileReader(std::string path) : path_(std::move(path)) {}

DisplayFileReader::~DisplayFileReader()
{
    unmap();
}

void DisplayFileReader::unmap()
{
    if (map_ != nullptr)
        munmap(map_, map_size_);
    map_ = nullptr;
    map_size_ = 0;
}

bool DisplayFileReader::remap()
{
    struct stat st;
    if (stat(path_.c_str(), &st) != 0) {
        unmap();
        return false;
    }
    size_t size = static_cast<size_t>(st.st_size);
    // The same device, inode and size mean the same file, unchanged, so the current mapping is
    // kept.
    if (map_ != nullptr && st.st_dev == dev_ && st.st_ino == ino_ && size == map_size_)
        return true;
    unmap();
    int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // An empty file cannot be mapped. remap still answers true with no mapping, so look reports
    // NotDisplayFile (map_size_ 0) rather than NoFile.
    void *map = size == 0 ? MAP_FAILED : mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    close(fd); // the mapping keeps the file
    if (map != MAP_FAILED) {
        map_ = static_cast<uint8_t *>(map);
        map_size_ = size;
    }
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    return true;
}

DisplayFileRead DisplayFileReader::look(DisplayFileFrame *frame)
{
    if (!remap())
        return DisplayFileRead::NoFile;
    if (map_size_ < kDisplayFileHeader ||
        std::memcmp(map_, kDisplayFileMagic, sizeof(kDisplayFileMagic)) != 0)
        return DisplayFileRead::NotDisplayFile;
    DisplayFileFrame f;
    f.width = u32_at(map_, kDisplayFileWidthAt);
    f.height = u32_at(map_, kDisplayFileHeightAt);
    f.stride = u32_at(map_, kDisplayFileStrideAt);
    f.counter = u64_at(map_, kDisplayFileCounterAt, __ATOMIC_ACQUIRE);
    if (!sane(f, u32_at(map_, kDisplayFileFormatAt), map_size_))
        return DisplayFileRead::BadPicture;
    *frame = f;
    return DisplayFileRead::Ok;
}

bool DisplayFileReader::being_written() const
{
    // A writing number above the count means a frame has begun but is not yet done. For example, a
    // count of 7 and writing 8 means frame 8 is in progress.
    return u64_at(map_, kDisplayFileWritingAt, __ATOMIC_RELAXED) >
           u64_at(map_, kDisplayFileCounterAt, __ATOMIC_RELAXED);
}

// True when the copy is of one frame only.
bool DisplayFileReader::copy_once(const DisplayFileFrame &frame, DisplayFilePicture *picture) const
{
    // The counter is read before the rows and again after them. If it moved, or the writing number
    // passed it (for example before 7, writing 8), a new frame touched the rows.
    const uint64_t before = u64_at(map_, kDisplayFileCounterAt, __ATOMIC_ACQUIRE);
    const size_t row = static_cast<size_t>(frame.width) * kDisplayFileBytesPerPixel;
    // Rows are packed at width * 4 bytes, so the stride's padding is dropped.
    picture->pixels.resize(static_cast<size_t>(frame.width) * frame.height);
    auto *dst = reinterpret_cast<uint8_t *>(picture->pixels.data());
    for (uint32_t y = 0; y < frame.height; ++y)
        display_file_row_load(dst + y * row, map_ + kDisplayFileHeader + size_t{y} * frame.stride,
                              frame.width);
    const uint64_t writing = u64_at(map_, kDisplayFileWritingAt, __ATOMIC_RELAXED);
    const uint64_t after = u64_at(map_, kDisplayFileCounterAt, __ATOMIC_RELAXED);
    picture->width = frame.width;
    picture->height = frame.height;
    // The picture keeps the count read before the copy, even for a copy that is Torn.
    picture->counter = before;
    return after == before && writing <= before;
}

DisplayFileRead DisplayFileReader::copy(DisplayFilePicture *picture)
{
    const Clock::time_point give_up = Clock::now() + kCopyPatience;
    for (;;) {
        DisplayFileFrame frame;
        // Each round looks again, so a file that was replaced or resized between tries is mapped
        // afresh.
        DisplayFileRead read = look(&frame);
        if (read != DisplayFileRead::Ok)
            return read;
        const bool last = Clock::now() >= give_up;
        // While a frame is being written, the copy is skipped and retried after a pause. Once
        // patience has run out, one last copy is made regardless and returned as Torn if it is not
        // whole.
        if ((last || !being_written()) && copy_once(frame, picture))
            return DisplayFileRead::Ok;
        if (last)
            return DisplayFileRead::Torn;
        std::this_thread::sleep_for(kRetryPause);
    }
}
