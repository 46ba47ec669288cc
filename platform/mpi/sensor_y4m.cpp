// Y4M input for the simulated sensors.

#include "sensor_y4m.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr RK_U32 kMaxSide = 8192;

// Reads one header line (without its line end) of at most `max` bytes.
bool read_line(FILE *file, std::string *line, size_t max)
{
    line->clear();
    for (int c = std::fgetc(file); c != '\n'; c = std::fgetc(file)) {
        if (c == EOF || line->size() >= max)
            return false;
        line->push_back(static_cast<char>(c));
    }
    return true;
}

// Width, height and 4:2:0-ness from the stream header's blank-separated tokens.
bool parse_header(const std::string &line, RK_U32 *width, RK_U32 *height)
{
    if (line.compare(0, 10, "YUV4MPEG2 ") != 0)
        return false;
    bool chroma_ok = true;
    size_t at = 10;
    while (at < line.size()) {
        size_t end = line.find(' ', at);
        if (end == std::string::npos)
            end = line.size();
        const std::string token = line.substr(at, end - at);
        if (!token.empty() && token[0] == 'W')
            *width = static_cast<RK_U32>(std::strtoul(token.c_str() + 1, nullptr, 10));
        else if (!token.empty() && token[0] == 'H')
            *height = static_cast<RK_U32>(std::strtoul(token.c_str() + 1, nullptr, 10));
        else if (!token.empty() && token[0] == 'C')
            chroma_ok = token.compare(0, 4, "C420") == 0;
        at = end + 1;
    }
    return chroma_ok && *width > 0 && *height > 0 && *width <= kMaxSide && *height <= kMaxSide;
}

// Nearest-pixel copy of one plane; `step` is 2 to write every other byte (interleaved
// chroma).
void scale_plane(const RK_U8 *src, RK_U32 sw, RK_U32 sh, RK_U8 *dst, RK_U32 dw, RK_U32 dh,
                 RK_U32 dst_stride, RK_U32 step)
{
    for (RK_U32 y = 0; y < dh; ++y) {
        const RK_U8 *row = src + static_cast<size_t>(y * static_cast<RK_U64>(sh) / dh) * sw;
        RK_U8 *out = dst + static_cast<size_t>(y) * dst_stride;
        for (RK_U32 x = 0; x < dw; ++x)
            out[x * step] = row[x * static_cast<RK_U64>(sw) / dw];
    }
}

} // namespace

Y4mSource::~Y4mSource()
{
    if (file_ != nullptr)
        std::fclose(file_);
}

bool Y4mSource::open(const std::string &path)
{
    file_ = std::fopen(path.c_str(), "rb");
    std::string header;
    if (file_ == nullptr || !read_line(file_, &header, 4096) ||
        !parse_header(header, &width_, &height_)) {
        std::fprintf(stderr, "sensor: %s is not a readable 4:2:0 Y4M file\n", path.c_str());
        return false;
    }
    first_frame_ = std::ftell(file_);
    const size_t luma = static_cast<size_t>(width_) * height_;
    const size_t chroma = static_cast<size_t>((width_ + 1) / 2) * ((height_ + 1) / 2);
    i420_.resize(luma + 2 * chroma);
    return true;
}

bool Y4mSource::read_picture()
{
    std::string frame_header;
    if (!read_line(file_, &frame_header, 1024) || frame_header.compare(0, 5, "FRAME") != 0)
        return false;
    return std::fread(i420_.data(), 1, i420_.size(), file_) == i420_.size();
}

bool Y4mSource::next_frame(RK_U8 *dst, RK_U32 width, RK_U32 height)
{
    if (!read_picture()) {
        // End of the file (or a cut-off last picture): play it again from the start.
        std::fseek(file_, first_frame_, SEEK_SET);
        if (!read_picture())
            return false;
    }
    const RK_U32 cw = (width_ + 1) / 2, ch = (height_ + 1) / 2;
    const RK_U8 *u = i420_.data() + static_cast<size_t>(width_) * height_;
    const RK_U8 *v = u + static_cast<size_t>(cw) * ch;
    RK_U8 *uv = dst + static_cast<size_t>(width) * height;
    scale_plane(i420_.data(), width_, height_, dst, width, height, width, 1);
    scale_plane(u, cw, ch, uv, width / 2, height / 2, width, 2);
    scale_plane(v, cw, ch, uv + 1, width / 2, height / 2, width, 2);
    return true;
}

std::unique_ptr<Y4mSource> sensor_y4m_open(int sensor)
{
    const char *path = std::getenv(sensor == 0 ? "PANEL_SENSOR0_Y4M" : "PANEL_SENSOR1_Y4M");
    if (path == nullptr || *path == '\0')
        return nullptr;
    auto source = std::make_unique<Y4mSource>();
    if (!source->open(path))
        return nullptr;
    return source;
}
