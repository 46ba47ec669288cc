#include "live_players.h"

#include "sandbox_root.h"

#include <cstdlib>
#include <sstream>
#include <sys/wait.h>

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

const std::string &player_output_dir()
{
    // Removed with everything the players wrote when the test program ends.
    static const SandboxRoot dir;
    return dir.dir();
}

::testing::AssertionResult probe_stream(const std::string &url, const char *transport,
                                        ProbedStream *out)
{
    ChildProcess probe(
        player_command({"ffprobe", "-v", "error", "-rtsp_transport", transport, "-timeout",
                        kPlayerTimeoutUs, "-select_streams", "v:0", "-show_entries",
                        "stream=codec_name,profile,width,height", "-of", "default=nw=1", url}),
        {}, player_output_dir());
    ::testing::AssertionResult ended = ended_cleanly(&probe);
    if (!ended)
        return ended << " (ffprobe over " << transport << ")";
    std::string text = probe.output();
    out->codec = field(text, "codec_name");
    out->profile = field(text, "profile");
    out->width = std::atoi(field(text, "width").c_str());
    out->height = std::atoi(field(text, "height").c_str());
    return ::testing::AssertionSuccess();
}

std::vector<std::string> player_command(std::vector<std::string> argv)
{
    // The player ends with the test program however that ends (Ctrl-C, a time-out's
    // SIGKILL), even while it is stopped on purpose: the kernel kills it when its
    // parent goes.
    argv.insert(argv.begin(), {"setpriv", "--pdeathsig", "KILL"});
    return argv;
}

std::unique_ptr<ChildProcess> start_decoder(const std::string &url, const char *transport,
                                            int frames)
{
    return std::make_unique<ChildProcess>(
        player_command({"ffmpeg", "-nostdin", "-hide_banner", "-v", "error", "-rtsp_transport",
                        transport, "-timeout", kPlayerTimeoutUs, "-i", url, "-frames:v",
                        std::to_string(frames), "-f", "framecrc", "-"}),
        std::vector<std::string>{}, player_output_dir());
}

::testing::AssertionResult ended_cleanly(ChildProcess *player)
{
    int status = 0;
    ::testing::AssertionResult ended = player->wait_exit(&status);
    if (!ended)
        return ended;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return ::testing::AssertionFailure()
               << "ended with wait status " << status << ": " << player->errors();
    if (!player->errors().empty())
        return ::testing::AssertionFailure() << "complained: " << player->errors();
    return ::testing::AssertionSuccess();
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
