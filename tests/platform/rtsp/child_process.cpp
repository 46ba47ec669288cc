/*
 * Runs a program as a child with posix_spawnp. Its standard input comes from /dev/null, and its
 * standard output and error go to temporary files that the destructor deletes. running() polls
 * with WNOHANG and keeps the decoded status once the child is reaped. wait() repeats that poll
 * until the child ends or time runs out.
 */
#include "child_process.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

// mkstemp creates the file, which the child's opens need because they lack O_CREAT; only the name
// is kept.
std::string temp_file(const char *tag)
{
    std::string path = std::string("/tmp/rtsp-test-") + tag + "-XXXXXX";
    int fd = mkstemp(&path[0]);
    if (fd >= 0)
        close(fd);
    return path;
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int decode_status(int status)
{
    // An exit code is returned as it is, and a death by signal as 128 + the signal's number, as
    // shells report it: SIGKILL gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string> &argv)
    : out_path_(temp_file("out")), err_path_(temp_file("err"))
{
    std::vector<char *> args;
    for (const std::string &arg : argv) {
        // These pointers point into argv's strings, which must stay alive until the spawn call.
        // args[0] is looked up in PATH.
        args.push_back(const_cast<char *>(arg.c_str()));
        command_ += (command_.empty() ? "" : " ") + arg;
    }
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path_.c_str(), O_WRONLY | O_TRUNC,
                                     0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path_.c_str(), O_WRONLY | O_TRUNC,
                                     0);
    // On failure pid_ is -1, so started() is false, running() and signal() do nothing, and wait()
    // returns false with status -1.
    if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess()
{
    // A child still running is killed and reaped, so no zombie is left.
    if (pid_ > 0 && !reaped_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    std::remove(out_path_.c_str());
    std::remove(err_path_.c_str());
}

bool ChildProcess::running()
{
    if (pid_ <= 0 || reaped_)
        return false;
    int status = 0;
    // A result of 0 means the child is still running. The status is stored because a reaped child
    // cannot be waited for again.
    if (waitpid(pid_, &status, WNOHANG) != pid_)
        return true;
    reaped_ = true;
    status_ = decode_status(status);
    return false;
}

bool ChildProcess::wait(std::chrono::milliseconds timeout, int *status)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (running()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // The loop polls every 10 ms, and the deadline is checked only between polls.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (status != nullptr)
        *status = status_;
    return pid_ > 0;
}

void ChildProcess::signal(int sig) const
{
    // A reaped pid may now belong to another process, so no signal is sent to it.
    if (pid_ > 0 && !reaped_)
        kill(pid_, sig);
}

std::string ChildProcess::out() const
{
    // Returns whatever the child has written so far, so it also works while the child runs.
    return read_file(out_path_);
}

std::string ChildProcess::err() const
{
    return read_file(err_path_);
}
