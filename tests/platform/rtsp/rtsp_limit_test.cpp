// The server at a board's usual descriptor limit (1024): clients in numbers never take
// the process's last descriptors, and running out of them (the rest of the process
// took them) pauses accepting instead of ending or spinning the process. The limit is
// set for this whole program, so these tests have a program of their own.

#include "h264_clip.h"
#include "live_players.h"
#include "live_stream_rig.h"
#include "process_counts.h"
#include "rtsp_testing.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr rlim_t kBoardLimit = 1024;

const H264Clip &clip()
{
    static const H264Clip made = h264_clip_make(H264ClipSpec{});
    return made;
}

int loopback_connection()
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(554);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Another process that opens `count` idle connections to the server and holds them
// until its pipe closes; as a flood from the network would, it does not share this
// process's descriptors.
class IdleFlood {
  public:
    explicit IdleFlood(int count)
    {
        int ready[2], hold[2];
        if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(hold, O_CLOEXEC) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(hold[1]);
            rlimit files{};
            getrlimit(RLIMIT_NOFILE, &files);
            files.rlim_cur = files.rlim_max;
            setrlimit(RLIMIT_NOFILE, &files);
            int opened = 0;
            for (int i = 0; i < count; ++i)
                opened += loopback_connection() >= 0;
            (void)!write(ready[1], &opened, sizeof(opened));
            char byte = 0;
            (void)!read(hold[0], &byte, 1);
            _exit(0);
        }
        close(ready[1]);
        close(hold[0]);
        hold_ = hold[1];
        auto start = std::chrono::steady_clock::now();
        if (read(ready[0], &opened_, sizeof(opened_)) != sizeof(opened_))
            opened_ = -1;
        seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        close(ready[0]);
    }
    ~IdleFlood() { end(); }
    IdleFlood(const IdleFlood &) = delete;
    IdleFlood &operator=(const IdleFlood &) = delete;

    int opened() const { return opened_; }
    // How long opening them took.
    double seconds() const { return seconds_; }
    void end()
    {
        if (hold_ >= 0)
            close(hold_);
        hold_ = -1;
        if (pid_ > 0)
            waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    int hold_ = -1;
    int opened_ = -1;
    double seconds_ = 0;
};

// CPU time (seconds) of this process's thread called `name`; -1 when there is none.
double thread_cpu_seconds(const std::string &name)
{
    DIR *dir = opendir("/proc/self/task");
    if (dir == nullptr)
        return -1;
    double seconds = -1;
    while (dirent *entry = readdir(dir)) {
        std::string base = std::string("/proc/self/task/") + entry->d_name;
        std::ifstream comm(base + "/comm");
        std::string thread_name;
        if (entry->d_name[0] == '.' || !std::getline(comm, thread_name) || thread_name != name)
            continue;
        std::ifstream stat(base + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        unsigned long long ticks = 0;
        // After the name: state is field 3; utime and stime are fields 14 and 15.
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i >= 14)
                ticks += std::strtoull(field.c_str(), nullptr, 10);
        }
        seconds = double(ticks) / double(sysconf(_SC_CLK_TCK));
    }
    closedir(dir);
    return seconds;
}

class RtspLimitTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_FALSE(clip().units.empty()) << "libx264 made no clip";
        rlimit files{};
        ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
        files.rlim_cur = kBoardLimit;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &files), 0);
        // No cap of its own below the one the descriptor limit sets.
        setenv("PANEL_RTSP_MAX_CONNECTIONS", "100000", 1);
    }
    void TearDown() override { unsetenv("PANEL_RTSP_MAX_CONNECTIONS"); }
};

TEST_F(RtspLimitTest, ConnectionFloodNeverTakesTheLastDescriptorsAndAPlayerStillPlays)
{
    LiveStreamRig rig(clip());
    ASSERT_TRUE(rig.serving());
    const int descriptors = open_fd_count();
    IdleFlood flood(1500);
    ASSERT_GT(flood.opened(), 1000) << "the flood could not open its connections";
    // The listen backlog takes a burst: connecting never waits for the server's turn.
    EXPECT_LT(flood.seconds(), double(test_wait::kDeadline.count()))
        << "the connections of the flood waited to be accepted";
    int most = rtsp_test_client_count(rig.server());
    std::unique_ptr<ChildProcess> player = start_decoder(kLiveUrl, "tcp", 50);
    EXPECT_TRUE(test_wait::until(
        [&] {
            most = std::max(most, rtsp_test_client_count(rig.server()));
            return !player->running();
        },
        [] { return "the player did not end"; }));
    EXPECT_TRUE(ended_cleanly(player.get()));
    EXPECT_EQ(decoded_frames(player->output()), 50);
    EXPECT_GT(most, 100);
    EXPECT_LE(size_t(most), size_t(kBoardLimit) * 3 / 4) << "the reserve was taken";
    EXPECT_LT(open_fd_count(), int(kBoardLimit) - 64) << process_counts_text();
    flood.end();
    EXPECT_TRUE(test_wait::until([&] { return open_fd_count() == descriptors; },
                                 [&] {
                                     return process_counts_text() + ", " +
                                            std::to_string(descriptors) + " descriptors before";
                                 }));
}

TEST_F(RtspLimitTest, OutOfDescriptorsTheServerWaitsWithoutSpinningThenServes)
{
    LiveStreamRig rig(clip());
    ASSERT_TRUE(rig.serving());
    int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(client, 0);
    const double cpu_before = thread_cpu_seconds("rtsp-server");
    ASSERT_GE(cpu_before, 0) << "no server thread";
    // The rest of the process takes every descriptor; then a client comes, which the
    // server cannot accept yet.
    std::vector<int> taken;
    for (int fd; (fd = dup(STDERR_FILENO)) >= 0;)
        taken.push_back(fd);
    const int dup_error = errno;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(554);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected =
        connect(client, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    const std::string options = std::string("OPTIONS ") + kLiveUrl + " RTSP/1.0\r\nCSeq: 1\r\n\r\n";
    const bool asked =
        send(client, options.data(), options.size(), MSG_NOSIGNAL) == ssize_t(options.size());
    // Two seconds out of descriptors: a loop that spun on the listening socket would
    // burn them whole.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const int held = rtsp_test_client_count(rig.server());
    for (int fd : taken)
        close(fd);
    const double cpu = thread_cpu_seconds("rtsp-server") - cpu_before;
    EXPECT_EQ(dup_error, EMFILE);
    ASSERT_TRUE(connected);
    ASSERT_TRUE(asked);
    EXPECT_EQ(held, 0) << "accepted without a descriptor";
    EXPECT_LT(cpu, 1.0) << "the server thread spun while out of descriptors";
    // With descriptors back, the waiting client is served.
    pollfd ready{client, POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, test_wait::kDeadlineMs), 1) << "no answer";
    char answer[256] = {};
    ASSERT_GT(recv(client, answer, sizeof(answer) - 1, 0), 0);
    EXPECT_EQ(std::string(answer).compare(0, 15, "RTSP/1.0 200 OK"), 0) << answer;
    close(client);
}

} // namespace
