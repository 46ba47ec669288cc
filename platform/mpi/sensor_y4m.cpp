// Y4M input for the simulated sensors.

#include "sensor_y4m.h"

#include <libyuv.h>

#include <cstdlib>
#include <cstring>

namespace {

// The largest width or height accepted from a stream header.
constexpr RK_U32 kMaxSide = 8192;

// Reads one header line (without its line end) of at most `max` bytes.
bool read_line(FILE *file, std::string *line, size_t max)
{
    line->clear();
    // The line end is consumed but not stored. Reaching end of file, or going past max bytes
    // before the line end, fails the read.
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
    // The header must start with the stream signature and a blank; tokens are read from offset 10
    // on.
    if (line.compare(0, 10, "YUV4MPEG2 ") != 0)
        return false;
    // A header with no C token counts as 4:2:0. A C token must begin with C420, so suffixed forms
    // of it pass as well.
    bool chroma_ok = true;
    size_t at = 10;
    while (at < line.size()) {
        size_t end = line.find(' ', at);
        if (end == std::string::npos)
            end = line.size();
        const std::string token = line.substr(at, end - at);
        // Only the first letter picks the field. strtoul reads the digits after it and gives 0 for
        // none, which the final check refuses.
        if (!token.empty() && token[0] == 'W')
            *width = static_cast<RK_U32>(std::strtoul(token.c_str() + 1, nullptr, 10));
        else if (!token.empty() && token[0] == 'H')
            *height = static_cast<RK_U32>(std::strtoul(token.c_str() + 1, nullptr, 10));
        else if (!token.empty() && token[0] == 'C')
            chroma_ok = token.compare(0, 4, "C420") == 0;
        at = end + 1;
    }
    // Both sides must lie in 1..8192.
    return chroma_ok && *width > 0 && *height > 0 && *width <= kMaxSide && *height <= kMaxSide;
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
    // The offset of the first FRAME line, which next_frame seeks back to when it loops.
    first_frame_ = std::ftell(file_);
    const size_t luma = static_cast<size_t>(width_) * height_;
    // Chroma planes round odd sides up. For example, a 5x3 picture needs 15 + 2 * 6 = 27 bytes.
    const size_t chroma = static_cast<size_t>((width_ + 1) / 2) * ((height_ + 1) / 2);
    i420_.resize(luma + 2 * chroma);
    return true;
}

bool Y4mSource::read_picture()
{
    std::string frame_header;
    // A frame header line must start with FRAME; anything after that word is ignored.
    if (!read_line(file_, &frame_header, 1024) || frame_header.compare(0, 5, "FRAME") != 0)
        return false;
    return std::fread(i420_.data(), 1, i420_.size(), file_) == i420_.size();
}

bool Y4mSource::next_frame(RK_U8 *dst, RK_U32 width, RK_U32 height)
{
    // Only one retry is made after rewinding, so a file whose first picture cannot be read gives
    // false.
    if (!read_picture()) {
        // End of the file (or a cut-off last picture): play it again from the start.
        std::fseek(file_, first_frame_, SEEK_SET);
        if (!read_picture())
            return false;
    }
    const int sw = static_cast<int>(width_), sh = static_cast<int>(height_);
    const int scw = (sw + 1) / 2, sch = (sh + 1) / 2;
    const RK_U8 *y = i420_.data();
    const RK_U8 *u = y + static_cast<size_t>(sw) * sh;
    const RK_U8 *v = u + static_cast<size_t>(scw) * sch;
    const int dw = static_cast<int>(width), dh = static_cast<int>(height);
    RK_U8 *uv = dst + static_cast<size_t>(dw) * dh;
    // At the same size the picture is converted straight into dst, with no scaling.
    if (width == width_ && height == height_)
        return libyuv::I420ToNV12(y, sw, u, scw, v, scw, dst, dw, uv, dw, dw, dh) == 0;
    // Another size: each plane scaled on its own, the chroma ones then interleaved.
    const int dcw = dw / 2, dch = dh / 2;
    // The destination chroma planes are half the channel's size, rounded down. U and V are scaled
    // into scaled_chroma_ back to back, then merged into the interleaved plane that follows dst's
    // luma.
    const size_t chroma = static_cast<size_t>(dcw) * dch;
    scaled_chroma_.resize(2 * chroma);
    libyuv::ScalePlane(y, sw, sw, sh, dst, dw, dw, dh, libyuv::kFilterNone);
    libyuv::ScalePlane(u, scw, scw, sch, scaled_chroma_.data(), dcw, dcw, dch, libyuv::kFilterNone);
    libyuv::ScalePlane(v, scw, scw, sch, scaled_chroma_.data() + chroma, dcw, dcw, dch,
                       libyuv::kFilterNone);
    libyuv::MergeUVPlane(scaled_chroma_.data(), dcw, scaled_chroma_.data() + chroma, dcw, uv, dw,
                         dcw, dch);
    return true;
}

std::unique_ptr<Y4mSource> sensor_y4m_open(int sensor)
{
    const char *path = std::getenv(sensor == 0 ? "PANEL_SENSOR0_Y4M" : "PANEL_SENSOR1_Y4M");
    // An empty variable counts as unset.
    if (path == nullptr || *path == '\0')
        return nullptr;
    auto source = std::make_unique<Y4mSource>();
    if (!source->open(path))
        return nullptr;
    return source;
}
