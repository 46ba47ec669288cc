/*
 * Maps the panel's display file read-only and reads its frame header on each refresh. remap keeps
 * the current mapping while the file's device, inode and size are unchanged, and otherwise unmaps
 * and maps the file again. refresh then checks the magic, format, sizes and stride against the
 * mapped length before handing out a pixel pointer into the mapping, which stays valid only until
 * the next refresh.
 */
#include "display_file.h"

#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kMagic[8] = {'P', 'A', 'N', 'E', 'L', 'F', 'B', '1'};
constexpr size_t kHeaderSize = 64;
// The pixel format code the header must carry; any other value is rejected.
constexpr uint32_t kFormatBgra8888 = 0x10012;
constexpr uint32_t kMaxSide = 16384;

template <typename T> T load(const uint8_t *at)
{
    T v;
    memcpy(&v, at, sizeof(v)); // the file is little-endian, as this machine
    return v;
}

} // namespace

DisplayFile::DisplayFile(std::string path) : path_(std::move(path)) {}

DisplayFile::~DisplayFile()
{
    unmap();
}

void DisplayFile::unmap()
{
    if (map_ != nullptr)
        munmap(map_, map_size_);
    map_ = nullptr;
    map_size_ = 0;
}

bool DisplayFile::remap()
{
    struct stat st;
    if (stat(path_.c_str(), &st) != 0) {
        unmap();
        return false;
    }
    size_t size = static_cast<size_t>(st.st_size);
    // Same device, inode and size means the same file at the same length, so the current mapping
    // is kept; a file replaced by rename gets a new inode and is mapped again.
    if (map_ != nullptr && st.st_dev == dev_ && st.st_ino == ino_ && size == map_size_)
        return true;
    unmap();
    // A file shorter than the header cannot hold a frame.
    if (size < kHeaderSize)
        return false;
    int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    void *map = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    close(fd); // the mapping keeps the file
    if (map == MAP_FAILED)
        return false;
    map_ = map;
    map_size_ = size;
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    return true;
}

bool DisplayFile::refresh(DisplayFrame *frame)
{
    if (!remap())
        return false;
    const auto *base = static_cast<const uint8_t *>(map_);
    if (memcmp(base, kMagic, sizeof(kMagic)) != 0)
        return false;
    DisplayFrame f;
    f.width = load<uint32_t>(base + 8);
    f.height = load<uint32_t>(base + 12);
    f.stride = load<uint32_t>(base + 16);
    uint32_t format = load<uint32_t>(base + 20);
    f.counter = load<uint64_t>(base + 24);
    // The rows must fit inside the mapping: 480x320 with a 1920-byte stride needs 64 + 614400
    // bytes. The 64-bit sum avoids overflow, and the side limit keeps width * 4 within 32 bits.
    bool sane = format == kFormatBgra8888 && f.width > 0 && f.height > 0 && f.width <= kMaxSide &&
                f.height <= kMaxSide && f.stride >= f.width * 4 &&
                kHeaderSize + static_cast<uint64_t>(f.stride) * f.height <= map_size_;
    if (!sane)
        return false;
    f.pixels = base + kHeaderSize;
    *frame = f;
    return true;
}
