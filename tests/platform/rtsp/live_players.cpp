#include "live_players.h"

#include <cstdlib>
#include <sstream>
#include <thread>

namespace {

// Read and socket time-out of the players (microseconds): a stalled stream ends them
// with an error instead of hanging the test.
constexpr const char *kPlayerTimeoutUs = "15000000";

std::string field(const std::string &text, const std::string &key)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.compare(0, key.size() + 1, key + "=") == 0)
            return line.substr(key.size() + 1);
    }
    return "";
}

} // namespace

bool probe_stream(const std::string &url, const char *transport, ProbedStream *out,
                  std::string *why)
{
    ChildProcess probe({"ffprobe", "-v", "error", "-rtsp_transport", transport, "-timeout",
                        kPlayerTimeoutUs, "-select_streams", "v:0", "-show_entries",
                        "stream=codec_name,profile,width,height", "-of", "default=nw=1", url});
    int status = -1;
    if (!probe.wait(kPlayerDeadline, &status) || status != 0) {
        *why = probe.command() + " -> status " + std::to_string(status) + ": " + probe.err();
        return false;
    }
    std::string text = probe.out();
    out->codec = field(text, "codec_name");
    out->profile = field(text, "profile");
    out->width = std::atoi(field(text, "width").c_str());
    out->height = std::atoi(field(text, "height").c_str());
    return true;
}

std::unique_ptr<ChildProcess> start_decoder(const std::string &url, const char *transport,
                                            int frames)
{
    return std::make_unique<ChildProcess>(
        std::vector<std::string>{"ffmpeg", "-nostdin", "-hide_banner", "-v", "error",
                                 "-rtsp_transport", transport, "-timeout", kPlayerTimeoutUs, "-i",
                                 url, "-frames:v", std::to_string(frames), "-f", "framecrc", "-"});
}

int decoded_frames(const std::string &framecrc)
{
    std::istringstream lines(framecrc);
    std::string line;
    int frames = 0;
    while (std::getline(lines, line))
        frames += !line.empty() && line[0] != '#';
    return frames;
}

bool wait_until(const std::function<bool()> &done, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
