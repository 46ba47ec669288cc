#pragma once
// Looks at encoded streams the way a user would: through Debian's ffprobe and ffmpeg.

#include <string>
#include <vector>

// Runs a shell command; its standard output, and its exit status in *status.
std::string probe_run(const std::string &command, int *status = nullptr);

// ffprobe's value of `entry` (such as "profile" or "width") of the first video stream of
// `input` (a file or URL), with extra ffprobe options before the input; empty when
// ffprobe fails.
std::string probe_stream_entry(const std::string &input, const std::string &entry,
                               const std::string &options = "");

// Decodes the pictures of `input` (all, or the first `max_pictures` when that is not
// 0), with extra ffmpeg input options: the number of pictures, with the 8-bit luma plane
// (width x height) of the last one in *last; -1 when ffmpeg reports an error.
int probe_decode_luma(const std::string &input, int width, int height,
                      std::vector<unsigned char> *last, const std::string &options = "",
                      int max_pictures = 0);

// Writes `bytes` to `path`.
void probe_write_file(const std::string &path, const std::vector<unsigned char> &bytes);
