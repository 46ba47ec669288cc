/*
 * Starts a program with fork and execvpe, its input /dev/null and its output and errors in
 * per-child files whose names come from a static serial number. The environment and argument
 * arrays are built before the fork, since the child runs only async-signal-safe calls before exec.
 * running() reaps with WNOHANG and stores the wait status that wait_exit hands back; after reaping
 * pid_ is -1, so signal() and the destructor do nothing. test_bin_dir and this_test_program locate
 * this program through /proc/self/exe.
 */
#include "child_process.h"

#include "test_wait.h"

#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// Whether `entry` ("NAME=value") sets a variable that one of `env` sets or unsets.
bool named_in(const std::vector<std::string> &env, const std::string &entry)
{
    // A bare "NAME" has no '=', so substr keeps it whole and it matches like a setting, which is
    // how it removes the variable.
    std::string name = entry.substr(0, entry.find('='));
    for (const std::string &e : env) {
        if (e.substr(0, e.find('=')) == name)
            return true;
    }
    return false;
}

int open_output(const std::string &path)
{
    return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

// This program's file; empty when /proc cannot say.
std::string this_program_path()
{
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

} // namespace

ChildProcess::ChildProcess(std::vector<std::string> argv, std::vector<std::string> env,
                           const std::string &output_dir, int keep_fd, const std::string &work_dir)
{
    static int serial = 0;
    std::string stem = output_dir + "/child" + std::to_string(serial++);
    out_path_ = stem + ".out";
    err_path_ = stem + ".err";
    // Everything the child needs is made here: between fork and exec only
    // async-signal-safe calls may run.
    std::vector<std::string> all;
    // Example: env {"A=1", "B"} drops inherited A and B here, and the next loop adds only A=1, so
    // B stays removed.
    for (char **e = environ; *e != nullptr; ++e) {
        if (!named_in(env, *e))
            all.emplace_back(*e);
    }
    for (const std::string &e : env) {
        if (e.find('=') != std::string::npos)
            all.push_back(e);
    }
    std::vector<char *> envp;
    // These pointers point into the strings of all and argv, which must not change until exec.
    for (std::string &e : all)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char *> args;
    for (std::string &a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    int out = open_output(out_path_), err = open_output(err_path_);
    int in = open("/dev/null", O_RDONLY | O_CLOEXEC);

    pid_ = fork();
    if (pid_ == 0) {
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        // Clearing close-on-exec lets keep_fd survive exec, unlike the descriptors opened above
        // with O_CLOEXEC.
        if (keep_fd >= 0)
            fcntl(keep_fd, F_SETFD, 0);
        if (!work_dir.empty() && chdir(work_dir.c_str()) != 0)
            _exit(126);
        execvpe(args[0], args.data(), envp.data());
        _exit(127);
    }
    close(in);
    close(out);
    close(err);
}

ChildProcess::~ChildProcess()
{
    if (pid_ <= 0)
        return;
    // Sends SIGTERM, then blocks until the child is reaped.
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

bool ChildProcess::running()
{
    if (pid_ <= 0)
        return false;
    // Any result but pid_, an error included, counts as still running.
    if (waitpid(pid_, &status_, WNOHANG) != pid_)
        return true;
    // Cleared after reaping so no later kill reaches a reused process id.
    pid_ = -1;
    return false;
}

void ChildProcess::signal(int signo) const
{
    if (pid_ > 0)
        kill(pid_, signo);
}

::testing::AssertionResult ChildProcess::wait_exit(int *status)
{
    ::testing::AssertionResult ended = test_wait::until(
        [&] { return !running(); }, [&] { return "still running; its errors:\n" + errors(); },
        test_wait::kDeadline, std::chrono::milliseconds(20));
    *status = status_;
    return ended;
}

std::string ChildProcess::output() const
{
    return read_text(out_path_);
}

std::string ChildProcess::errors() const
{
    return read_text(err_path_);
}

std::string test_bin_dir()
{
    std::string exe = this_program_path();
    // The part before the last '/'; "." when /proc/self/exe cannot be read.
    return exe.empty() ? "." : exe.substr(0, exe.rfind('/'));
}

std::vector<std::string> this_test_program(const std::vector<std::string> &args)
{
    std::vector<std::string> argv;
#ifdef PANEL_TEST_EMULATOR
    argv.emplace_back(PANEL_TEST_EMULATOR);
#endif
    argv.push_back(this_program_path());
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

std::string read_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
