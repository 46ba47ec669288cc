#pragma once
// Real RTSP clients for the tests: Debian's ffprobe and ffmpeg, run as child
// processes against a live stream, and a way to wait for what a test needs.

#include "child_process.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

// Where the streaming path serves its live stream.
constexpr const char *kLiveUrl = "rtsp://127.0.0.1:554/live/0";

// A generous deadline for anything that waits on the server or a client, so that a
// sanitizer build on a loaded machine still makes it.
constexpr std::chrono::seconds kPlayerDeadline(30);

struct ProbedStream {
    std::string codec;
    std::string profile;
    int width = 0;
    int height = 0;
};

// ffprobe over `transport` ("udp" or "tcp"); false with ffprobe's words in *why.
bool probe_stream(const std::string &url, const char *transport, ProbedStream *out,
                  std::string *why);

// ffmpeg decoding `frames` frames and printing one line per decoded frame (framecrc).
std::unique_ptr<ChildProcess> start_decoder(const std::string &url, const char *transport,
                                            int frames);

// Decoded frames in a decoder's output.
int decoded_frames(const std::string &framecrc);

// Polls `done` every 10 ms until it holds or `timeout` passes; its last answer.
bool wait_until(const std::function<bool()> &done,
                std::chrono::milliseconds timeout = kPlayerDeadline);
