#pragma once
// Real RTSP clients for the tests: Debian's ffprobe and ffmpeg, run as child processes
// against a live stream.

#include "child_process.h"
#include "test_wait.h"

#include <memory>
#include <string>
#include <vector>

// Where the streaming path serves its live stream.
constexpr const char *kLiveUrl = "rtsp://127.0.0.1:554/live/0";

struct ProbedStream {
    std::string codec;
    std::string profile;
    int width = 0;
    int height = 0;
};

// ffprobe over `transport` ("udp" or "tcp"); a failure says what ffprobe said.
::testing::AssertionResult probe_stream(const std::string &url, const char *transport,
                                        ProbedStream *out);

// `argv` run so that it ends when the test program ends, however that ends.
std::vector<std::string> player_command(std::vector<std::string> argv);

// ffmpeg decoding `frames` frames and printing one line per decoded frame (framecrc).
std::unique_ptr<ChildProcess> start_decoder(const std::string &url, const char *transport,
                                            int frames);

// A player that ended, exited 0 and complained of nothing; else what it did.
::testing::AssertionResult ended_cleanly(ChildProcess *player);

// Decoded frames in a decoder's output.
int decoded_frames(const std::string &framecrc);

// The directory the players' output files go to, made once per test program.
const std::string &player_output_dir();
