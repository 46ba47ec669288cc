// stream-camera as a user runs it, in the test's private network namespace: a process
// driven only through its signals, the port it serves and its arguments. And the usage
// of measure-stream, which measures it.

#include "child_process.h"
#include "sandbox_root.h"
#include "test_wait.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using std::chrono::milliseconds;

constexpr const char *kFirstLine = "stream-camera: rtsp://127.0.0.1:554/live/0 (Ctrl-C stops)\n";
constexpr const char *kStopped = "stream-camera: stopped\n";
constexpr uint16_t kPort = 554;

sockaddr_in port_address(uint32_t host)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(kPort);
    addr.sin_addr.s_addr = htonl(host);
    return addr;
}

bool port_served()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in addr = port_address(INADDR_LOOPBACK);
    const bool served = connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof(addr)) == 0;
    close(fd);
    return served;
}

std::string describe_status(int status)
{
    if (WIFEXITED(status))
        return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return std::string("killed by ") + strsignal(WTERMSIG(status));
    return "wait status " + std::to_string(status);
}

// The process ends within the deadline with exit status `code`.
::testing::AssertionResult ends_with(ChildProcess *tool, int code)
{
    int status = 0;
    ::testing::AssertionResult ended = tool->wait_exit(&status);
    if (!ended)
        return ended << "\nits output:\n" << tool->output();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != code)
        return ::testing::AssertionFailure()
               << describe_status(status) << ", want exit status " << code << "\nits output:\n"
               << tool->output() << "\nits errors:\n"
               << tool->errors();
    return ::testing::AssertionSuccess();
}

class StreamCamera : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_FALSE(port_served()) << "port 554 is taken: not a private network namespace";
    }

    // stream-camera with `args`, run through `wrapper` (a program and its arguments)
    // when one is given. The sandbox keeps any level file of the machine away; level 5
    // shows each packet.
    std::unique_ptr<ChildProcess> start(const std::vector<std::string> &args = {},
                                        const std::vector<std::string> &wrapper = {}) const
    {
        std::vector<std::string> argv = wrapper;
        argv.push_back(STREAM_CAMERA_PATH);
        argv.insert(argv.end(), args.begin(), args.end());
        return std::make_unique<ChildProcess>(
            argv, std::vector<std::string>{"PANEL_SYSROOT=" + root_.dir(), "rt_log_level=5"},
            outputs_.dir());
    }

    // Sends `signo` to the tool `delay` after its output holds `text`. Woken by the
    // write that brings the text, not by a poll, and sending at once: the signal meets
    // the tool within microseconds of that write, in the middle of what it does next.
    // *ended_first tells whether the tool ended before the text came.
    ::testing::AssertionResult signal_after_output(ChildProcess *tool, const std::string &text,
                                                   std::chrono::microseconds delay, int signo,
                                                   bool *ended_first) const
    {
        *ended_first = false;
        const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (watch < 0 || inotify_add_watch(watch, outputs_.dir().c_str(), IN_MODIFY) < 0)
            return ::testing::AssertionFailure() << "inotify: " << strerror(errno);
        // Wakes at least this often to see whether the tool ended without the text.
        constexpr int kLookMs = 100;
        bool sent = false;
        ::testing::AssertionResult seen = test_wait::until(
            [&] {
                if (tool->output().find(text) != std::string::npos) {
                    std::this_thread::sleep_for(delay);
                    tool->signal(signo);
                    sent = true;
                    return true;
                }
                pollfd event{watch, POLLIN, 0};
                if (poll(&event, 1, kLookMs) > 0) {
                    char drained[4096];
                    while (read(watch, drained, sizeof(drained)) > 0) {
                    }
                }
                return !tool->running();
            },
            [&] { return "no \"" + text + "\" in its output:\n" + tool->output(); },
            test_wait::kDeadline, milliseconds(0));
        close(watch);
        *ended_first = seen && !sent;
        if (*ended_first)
            return ::testing::AssertionFailure() << "it ended first:\n" << tool->output();
        return seen;
    }

    // Starts the tool and sends it `signo` once its output holds `text`, `delay` later.
    // A run that ends by itself first, its stream over on the stream thread's 3000 ms
    // wait for the encoder's first picture (a loaded machine takes that long), is made
    // again, up to the shared deadline.
    ::testing::AssertionResult start_and_signal_after(const std::string &text,
                                                      std::chrono::microseconds delay, int signo,
                                                      std::unique_ptr<ChildProcess> *tool) const
    {
        ::testing::AssertionResult sent = ::testing::AssertionSuccess();
        int timed_out = 0;
        ::testing::AssertionResult tried = test_wait::until(
            [&] {
                *tool = start();
                bool ended_first = false;
                sent = signal_after_output(tool->get(), text, delay, signo, &ended_first);
                if (ended_first &&
                    (*tool)->output().find("Not get stream, timeout!") != std::string::npos) {
                    ++timed_out;
                    return false;
                }
                return true;
            },
            [&] {
                return "its stream ended by itself " + std::to_string(timed_out) +
                       " times before \"" + text + "\"";
            },
            test_wait::kDeadline, milliseconds(0));
        return tried ? sent : tried;
    }

    SandboxRoot root_;    // the tool's board paths
    SandboxRoot outputs_; // what the programs write on their standard output and error
};

// When the stop signal comes, measured from the tool's start.
struct StopMoment {
    const char *name;
    // The signal is sent before the tool runs at all, held for it by the blocked mask
    // that it inherits (as a parent may start it); else once the output holds `seen`.
    bool before_it_runs;
    const char *seen;
    int delay_us; // and then this much later
};

// Before the pipe has set its stream up (within a few hundred microseconds of the first
// output line come the framework's start-up, the start's call and its set-up), while
// it sets up, when the RTSP session is up, with the stream flowing.
const StopMoment kStopMoments[] = {
    {"before it runs", true, nullptr, 0},
    {"at its first output line", false, kFirstLine, 0},
    {"50 us after its first output line", false, kFirstLine, 50},
    {"200 us after its first output line", false, kFirstLine, 200},
    {"2 ms after its first output line", false, kFirstLine, 2000},
    {"at the RTSP session's start", false, "livecast_init", 0},
    {"at its first packet", false, "venc get chn 0 stream 1 ", 0},
};
constexpr int kRoundsPerMoment = 2;

// Starts the tool with `signo` blocked, so that a signal sent at once waits for it.
std::unique_ptr<ChildProcess>
start_holding(int signo, const std::function<std::unique_ptr<ChildProcess>()> &start)
{
    sigset_t held, before;
    sigemptyset(&held);
    sigaddset(&held, signo);
    pthread_sigmask(SIG_BLOCK, &held, &before);
    std::unique_ptr<ChildProcess> tool = start();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return tool;
}

TEST_F(StreamCamera, TheFirstStopSignalEndsItWithStatusZeroWheneverItComes)
{
    for (const StopMoment &moment : kStopMoments) {
        for (int round = 0; round < kRoundsPerMoment; ++round) {
            for (int signo : {SIGINT, SIGTERM}) {
                SCOPED_TRACE(std::string(strsignal(signo)) + " " + moment.name + ", round " +
                             std::to_string(round + 1));
                std::unique_ptr<ChildProcess> tool;
                if (moment.before_it_runs) {
                    tool = start_holding(signo, [this] { return start(); });
                    tool->signal(signo);
                } else {
                    ASSERT_TRUE(start_and_signal_after(
                        moment.seen, std::chrono::microseconds(moment.delay_us), signo, &tool));
                }
                ASSERT_TRUE(ends_with(tool.get(), 0));
                const std::string out = tool->output();
                EXPECT_NE(out.find(kStopped), std::string::npos) << out;
                // A stream that was set up was torn down whole.
                const size_t up = out.find("livecast_init");
                if (up != std::string::npos) {
                    EXPECT_NE(out.find("livecast_deinit", up), std::string::npos) << out;
                }
                EXPECT_FALSE(port_served());
            }
        }
    }
}

// The unprivileged port range of the namespace, set for one test and given back.
class UnprivilegedPorts {
  public:
    static constexpr const char *kPath = "/proc/sys/net/ipv4/ip_unprivileged_port_start";
    // Makes `port` privileged; false (with the reason) when it cannot.
    bool make_privileged(int port, std::string *why)
    {
        std::ifstream in(kPath);
        if (!(in >> start_)) {
            *why = std::string("cannot read ") + kPath;
            return false;
        }
        if (start_ > port)
            return true;
        if (!write(port + 1)) {
            *why = std::string("cannot write ") + kPath + ": " + strerror(errno);
            return false;
        }
        changed_ = true;
        return true;
    }
    ~UnprivilegedPorts()
    {
        if (changed_)
            write(start_);
    }

  private:
    static bool write(int value)
    {
        std::ofstream out(kPath);
        out << value << '\n';
        out.close();
        return !out.fail();
    }
    int start_ = 0;
    bool changed_ = false;
};

// Whether this process has a network namespace of its own (tests/netns-run's), so that
// its settings can be changed without touching the machine's.
bool private_network_namespace()
{
    char own[64] = {}, first[64] = {};
    if (readlink("/proc/self/ns/net", own, sizeof(own) - 1) <= 0)
        return false;
    // Unreadable when this process is root only in a user namespace of its own, whose
    // network namespace cannot be the machine's.
    if (readlink("/proc/1/ns/net", first, sizeof(first) - 1) <= 0)
        return true;
    return std::strcmp(own, first) != 0;
}

// The reason on standard error, exit status 1, and not a word of streaming.
void expect_refused_port(ChildProcess *tool, const std::string &reason, const char *hint)
{
    ASSERT_TRUE(ends_with(tool, 1));
    const std::string errors = tool->errors();
    EXPECT_NE(errors.find("stream-camera: cannot listen on TCP port 554: " + reason + "\n"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find(hint), std::string::npos) << errors;
    EXPECT_EQ(tool->output(), "") << "it announced or started a stream";
}

TEST_F(StreamCamera, APortThatAnotherProgramServesEndsItWithAFailureWithoutStreaming)
{
    const int taken = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    const sockaddr_in addr = port_address(INADDR_ANY);
    ASSERT_EQ(setsockopt(taken, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)), 0);
    ASSERT_EQ(bind(taken, reinterpret_cast<const sockaddr *>(&addr), sizeof(addr)), 0)
        << strerror(errno);
    ASSERT_EQ(listen(taken, 1), 0);
    std::unique_ptr<ChildProcess> tool = start();
    expect_refused_port(tool.get(), strerror(EADDRINUSE), "another program");
    close(taken);
}

TEST_F(StreamCamera, APortWithoutTheRightToServeItEndsItWithAFailureThatSaysWhatIsNeeded)
{
    if (!private_network_namespace())
        GTEST_SKIP() << "not in a private network namespace: its port range stays as it is";
    UnprivilegedPorts ports;
    std::string why;
    if (!ports.make_privileged(kPort, &why))
        GTEST_SKIP() << why;
    // Root without the capability to bind privileged ports, in the children too.
    std::unique_ptr<ChildProcess> tool =
        start({}, {"setpriv", "--inh-caps=-net_bind_service", "--bounding-set=-net_bind_service"});
    expect_refused_port(tool.get(), strerror(EACCES), "net.ipv4.ip_unprivileged_port_start");
    EXPECT_NE(tool->errors().find("root"), std::string::npos) << tool->errors();
}

// measure-stream as a user runs it, on this build's stream-camera. What it starts
// carries a mark in its environment, and its temporary files go to a directory of the
// test's: what it leaves behind can be found.
class MeasureStream : public StreamCamera {
  protected:
    std::unique_ptr<ChildProcess> start_measuring(const std::string &seconds,
                                                  std::vector<std::string> env = {}) const
    {
        const std::string tool = STREAM_CAMERA_PATH;
        const std::string build_dir = tool.substr(0, tool.rfind("/bin/"));
        env.push_back("TMPDIR=" + temp_.dir());
        env.push_back(mark());
        env.push_back("LSAN_OPTIONS=suppressions=" + glib_suppressions());
        return std::make_unique<ChildProcess>(
            std::vector<std::string>{MEASURE_STREAM_PATH, seconds, build_dir}, env, outputs_.dir());
    }

    // The processes whose environment holds the mark, by their command lines.
    std::vector<std::string> marked_processes() const
    {
        std::unique_ptr<DIR, int (*)(DIR *)> proc(opendir("/proc"), closedir);
        if (!proc)
            return {"<cannot read /proc>"};
        std::vector<std::string> found;
        while (const dirent *entry = readdir(proc.get())) {
            const std::string pid = entry->d_name;
            if (pid.find_first_not_of("0123456789") != std::string::npos)
                continue;
            std::string environment = read_text("/proc/" + pid + "/environ");
            std::replace(environment.begin(), environment.end(), '\0', '\n');
            if (("\n" + environment).find("\n" + mark() + "\n") == std::string::npos)
                continue;
            std::string command = read_text("/proc/" + pid + "/cmdline");
            std::replace(command.begin(), command.end(), '\0', ' ');
            found.push_back(pid + ": " + command);
        }
        return found;
    }

    // Ended within the deadline with exit status `code`, leaving nothing running and no
    // temporary file.
    void expect_ended_clean(ChildProcess *measuring, int code) const
    {
        EXPECT_TRUE(ends_with(measuring, code)) << measuring->errors();
        EXPECT_TRUE(test_wait::until([this] { return marked_processes().empty(); },
                                     [this] {
                                         std::string left = "still running:";
                                         for (const std::string &p : marked_processes())
                                             left += "\n  " + p;
                                         return left;
                                     }));
        EXPECT_EQ(temp_.count_entries(), 0) << "temporary files left";
    }

    // A run of 5 s with `env` ends with status 1 and what it did not measure, its
    // standard error saying each of `says`.
    void expect_gives_up(const std::vector<std::string> &env,
                         std::initializer_list<const char *> says) const
    {
        std::unique_ptr<ChildProcess> measuring = start_measuring("5", env);
        expect_ended_clean(measuring.get(), 1);
        const std::string errors = measuring->errors();
        for (const char *text : says)
            EXPECT_NE(errors.find(text), std::string::npos) << text << " in:\n" << errors;
        EXPECT_EQ(measuring->output().find("time_s"), std::string::npos) << "it measured";
    }

  private:
    // In a build with AddressSanitizer, stream-camera that has served a client is found
    // to leak a block that GLib's library constructor made: GLib's own, as the streaming
    // end-to-end test has it too.
    std::string glib_suppressions() const
    {
        const std::string path = outputs_.dir() + "/glib.supp";
        std::ofstream(path) << "leak:libglib-2.0.so\n";
        return path;
    }

    std::string mark() const
    {
        return "MEASURE_STREAM_TEST_MARK=" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }

    SandboxRoot temp_; // TMPDIR of measure-stream
};

TEST_F(MeasureStream, AStreamCameraThatEndsAtItsStartIsReportedWithWhatItSaid)
{
    expect_gives_up({"PANEL_FAULTS=RK_MPI_SYS_Init=0xA0028010"},
                    {"measure-stream: stream-camera ended (exit status 1) before its stream began",
                     "stream-camera: the media framework did not start"});
}

TEST_F(MeasureStream, AStreamThatEndsBeforeItsFirstPacketIsStartedAgainUpToTheDeadline)
{
    // Every packet wait of the stream thread fails, as its 3000 ms wait runs out on a
    // machine too busy to encode the first picture in time.
    expect_gives_up({"PANEL_FAULTS=RK_MPI_VENC_GetStream=0xA004800E", "MEASURE_STREAM_START_S=15"},
                    {"measure-stream: stream-camera's stream ended before its first packet "
                     "(its stream thread waits 3000 ms for it) in each of ",
                     " runs, started for 15 s\n", "Not get stream, timeout!"});
}

TEST_F(MeasureStream, MeasuresAFlowingStreamAndEndsWhatItStarted)
{
    std::unique_ptr<ChildProcess> measuring = start_measuring("2");
    expect_ended_clean(measuring.get(), 0);
    const std::string out = measuring->output();
    for (const char *says : {"time_s cpu_%_of_one_core_since_start rss_kb\n",
                             "% of one core; rss: ", "bit rate over the last ", kStopped})
        EXPECT_NE(out.find(says), std::string::npos) << says << " in:\n" << out;
}

TEST_F(MeasureStream, AStopSignalWhileItMeasuresEndsEverythingItStarted)
{
    for (int signo : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signo));
        std::unique_ptr<ChildProcess> measuring = start_measuring("600");
        ASSERT_TRUE(test_wait::until(
            [&] {
                return measuring->output().find("time_s") != std::string::npos ||
                       !measuring->running();
            },
            [&] { return "it did not start measuring:\n" + measuring->errors(); }));
        ASSERT_TRUE(measuring->running()) << measuring->errors();
        measuring->signal(signo);
        expect_ended_clean(measuring.get(), 128 + signo);
    }
}

struct UsageCase {
    const char *program;
    const char *arg;
    int status;
    std::vector<std::string> says; // in the usage text
};

TEST_F(StreamCamera, HelpTellsTheUsageAndChangesNothing)
{
    const std::vector<std::string> tool_says = {"usage: ", "rtsp://127.0.0.1:554/live/0",
                                                "TCP port 554", "root",
                                                "net.ipv4.ip_unprivileged_port_start"};
    const UsageCase cases[] = {
        {STREAM_CAMERA_PATH, "--help", 0, tool_says},
        {STREAM_CAMERA_PATH, "-h", 0, tool_says},
        {STREAM_CAMERA_PATH, "--port", 2, {"stream-camera: unknown argument --port\n", "usage: "}},
        {MEASURE_STREAM_PATH, "--help", 0, {"usage: ", "seconds=600", "build-dir=build"}},
        {MEASURE_STREAM_PATH, "-h", 0, {"usage: ", "seconds=600", "build-dir=build"}},
    };
    for (const UsageCase &c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.arg);
        ChildProcess program({c.program, c.arg}, {"PANEL_SYSROOT=" + root_.dir()}, outputs_.dir());
        ASSERT_TRUE(ends_with(&program, c.status));
        // Help goes to standard output; a wrong argument gets it on standard error.
        const std::string usage = c.status == 0 ? program.output() : program.errors();
        const std::string other = c.status == 0 ? program.errors() : program.output();
        for (const std::string &words : c.says)
            EXPECT_NE(usage.find(words), std::string::npos) << words << " in:\n" << usage;
        EXPECT_EQ(other, "");
        EXPECT_EQ(usage.find("[cmpi]"), std::string::npos) << "the media framework ran";
        EXPECT_FALSE(port_served());
        EXPECT_EQ(root_.count_entries(), 0) << "it left files in the sandbox";
    }
}

} // namespace
