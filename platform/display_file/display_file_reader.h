#pragma once
// Reads the display file (layout in display_file_layout.h) for tests and tools. The
// program that shows frames may create, grow or replace the file at any time, and
// writes each frame in place while it is read.

#include "display_file_layout.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// What a look at the file, or a copy out of it, came to.
enum class DisplayFileRead {
    Ok,
    NoFile,         // missing or unreadable
    NotDisplayFile, // shorter than the header, or without the magic
    BadPicture,     // another pixel format, a size this reader refuses, or rows cut off
    Torn,           // a copy only: frames kept being written for as long as it waited,
                    // so the copy may hold parts of two frames
};

// Whether a copy gave a picture, a Torn one included.
inline bool display_file_copied(DisplayFileRead read)
{
    return read == DisplayFileRead::Ok || read == DisplayFileRead::Torn;
}

// What the header says about the frame now in the file.
struct DisplayFileFrame {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t stride = 0;  // bytes per row
    uint64_t counter = 0; // frames shown so far
};

// A picture copied out of the file: rows of `width` pixels back to back.
struct DisplayFilePicture {
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t counter = 0;         // frames shown up to the one copied
    std::vector<uint32_t> pixels; // B, G, R, A bytes as one little-endian word
};

class DisplayFileReader {
  public:
    // How long a copy waits for a frame that is being written to be done with.
    static constexpr std::chrono::milliseconds kCopyPatience{500};

    explicit DisplayFileReader(std::string path);
    ~DisplayFileReader();
    DisplayFileReader(const DisplayFileReader &) = delete;
    DisplayFileReader &operator=(const DisplayFileReader &) = delete;

    // Maps the file anew when it appeared, changed size or was replaced, and reads its
    // header into *frame (left alone unless Ok).
    DisplayFileRead look(DisplayFileFrame *frame);

    // Looks, then copies the picture into *picture (left alone unless Ok or Torn). A
    // frame written during the copy makes it copy again, after a pause while a frame is
    // still being written, for up to kCopyPatience; then the copy is Torn.
    DisplayFileRead copy(DisplayFilePicture *picture);

  private:
    void unmap();
    bool remap();
    bool being_written() const;
    bool copy_once(const DisplayFileFrame &frame, DisplayFilePicture *picture) const;

    std::string path_;
    uint8_t *map_ = nullptr;
    size_t map_size_ = 0;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
};
