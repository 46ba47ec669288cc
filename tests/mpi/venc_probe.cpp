#include "venc_probe.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kPipeSize = 1 << 20;

// Runs `command`, handing its standard output to `consume` in chunks; its exit status.
int probe_pipe(const std::string &command, const std::function<void(const char *, size_t)> &consume)
{
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    // Decoded pictures run to hundreds of megabytes: a large pipe and large reads keep
    // the reader from waking for every few kilobytes.
    const int fd = fileno(pipe);
    fcntl(fd, F_SETPIPE_SZ, kPipeSize);
    std::vector<char> chunk(kPipeSize);
    ssize_t got = 0;
    while ((got = read(fd, chunk.data(), chunk.size())) > 0 || (got < 0 && errno == EINTR))
        if (got > 0)
            consume(chunk.data(), static_cast<size_t>(got));
    const int raw = pclose(pipe);
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Whether an ffmpeg error line is the muxer's complaint about output times (pictures
// whose times round to one tick of the output's time base), which says nothing about
// decoding.
bool muxer_timing_line(const std::string &line)
{
    return line.find("non monotonically increasing dts") != std::string::npos ||
           line.find("Last message repeated") != std::string::npos;
}

} // namespace

std::string probe_run(const std::string &command, int *status)
{
    std::string out;
    const int code =
        probe_pipe(command, [&](const char *data, size_t size) { out.append(data, size); });
    if (status != nullptr)
        *status = code;
    return out;
}

std::string probe_stream_entry(const std::string &input, const std::string &entry,
                               const std::string &options)
{
    int status = 0;
    std::string out = probe_run("ffprobe -v error " + options +
                                    " -select_streams v:0 -show_entries stream=" + entry +
                                    " -of default=noprint_wrappers=1:nokey=1 '" + input + "'",
                                &status);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return status == 0 ? out : std::string();
}

int probe_decode_luma(const std::string &input, int width, int height,
                      std::vector<unsigned char> *last, const std::string &options,
                      int max_pictures)
{
    const std::string limit =
        max_pictures > 0 ? " -frames:v " + std::to_string(max_pictures) : std::string();
    char errors[] = "/tmp/panel-probe-XXXXXX";
    const int fd = mkstemp(errors);
    if (fd < 0)
        return -1;
    close(fd);
    // The decoder's own 4:2:0 planes, unconverted (a conversion to grey could change the
    // luma's range): each picture's luma plane comes first. -xerror ends the run at the
    // first decoding error; whatever ffmpeg says at level "error" lands in the errors
    // file.
    const size_t luma = static_cast<size_t>(width) * height;
    const size_t size = luma + 2 * (static_cast<size_t>(width + 1) / 2) * ((height + 1) / 2);
    std::vector<unsigned char> picture;
    picture.reserve(size);
    int count = 0;
    const int status =
        probe_pipe("ffmpeg -nostdin -v error -xerror " + options + " -i '" + input + "'" + limit +
                       " -fps_mode passthrough -c:v rawvideo -f image2pipe - 2>" + errors,
                   [&](const char *data, size_t bytes) {
                       while (bytes > 0) {
                           const size_t take = std::min(bytes, size - picture.size());
                           picture.insert(picture.end(), data, data + take);
                           data += take;
                           bytes -= take;
                           if (picture.size() == size) {
                               last->assign(picture.begin(), picture.begin() + luma);
                               picture.clear();
                               ++count;
                           }
                       }
                   });
    std::ifstream in(errors);
    std::string said;
    for (std::string line; std::getline(in, line);)
        if (!muxer_timing_line(line))
            said += line + "\n";
    unlink(errors);
    if (status != 0 || !said.empty()) {
        fprintf(stderr, "ffmpeg on %s: status %d: %s\n", input.c_str(), status, said.c_str());
        return -1;
    }
    return count;
}

void probe_write_file(const std::string &path, const std::vector<unsigned char> &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}
