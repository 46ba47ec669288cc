#pragma once
// Reads the simulated panel's display file: a 64-byte header ("PANELFB1", width,
// height, stride, pixel format, frame counter) followed by BGRA8888 rows. The
// program that shows frames may create, grow or replace the file at any time.

#include <cstdint>
#include <string>
#include <sys/types.h>

struct DisplayFrame {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t stride = 0;             // bytes per row
    uint64_t counter = 0;            // frames shown so far
    const uint8_t *pixels = nullptr; // B, G, R, A per pixel; valid until the next refresh
};

class DisplayFile {
  public:
    explicit DisplayFile(std::string path);
    ~DisplayFile();
    DisplayFile(const DisplayFile &) = delete;
    DisplayFile &operator=(const DisplayFile &) = delete;

    // Maps the file anew when it appeared, changed size or was replaced, and reads
    // the header. False while there is no valid frame to show.
    bool refresh(DisplayFrame *frame);

  private:
    void unmap();
    bool remap();

    std::string path_;
    void *map_ = nullptr;
    size_t map_size_ = 0;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
};
