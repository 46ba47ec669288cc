#include "venc_probe.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

std::string probe_run(const std::string &command, int *status)
{
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        if (status != nullptr)
            *status = -1;
        return out;
    }
    char chunk[4096];
    size_t got = 0;
    while ((got = fread(chunk, 1, sizeof(chunk), pipe)) > 0)
        out.append(chunk, got);
    const int raw = pclose(pipe);
    if (status != nullptr)
        *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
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
                      std::vector<std::vector<unsigned char>> *pictures, const std::string &options,
                      int max_pictures)
{
    const std::string limit =
        max_pictures > 0 ? " -frames:v " + std::to_string(max_pictures) : std::string();
    char errors[] = "/tmp/panel-probe-XXXXXX";
    const int fd = mkstemp(errors);
    if (fd < 0)
        return -1;
    close(fd);
    int status = 0;
    // -xerror ends the run at the first decoding error; whatever ffmpeg says at level
    // "error" lands in the errors file.
    const std::string raw =
        probe_run("ffmpeg -nostdin -v error -xerror " + options + " -i '" + input + "'" + limit +
                      " -fps_mode passthrough -f rawvideo -pix_fmt gray - 2>" + errors,
                  &status);
    std::ifstream in(errors);
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unlink(errors);
    if (status != 0 || !said.empty()) {
        fprintf(stderr, "ffmpeg on %s: status %d: %s\n", input.c_str(), status, said.c_str());
        return -1;
    }
    const size_t size = static_cast<size_t>(width) * height;
    pictures->clear();
    for (size_t at = 0; at + size <= raw.size(); at += size)
        pictures->emplace_back(raw.begin() + at, raw.begin() + at + size);
    return static_cast<int>(pictures->size());
}

void probe_write_file(const std::string &path, const std::vector<unsigned char> &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}
