#pragma once
// A program started for a test, with its standard output and error in files; ended
// with SIGTERM and reaped on destruction.

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

class ChildProcess {
  public:
    // Starts argv[0] (looked up in PATH) in this process's environment changed by
    // `env`: "NAME=value" sets a variable, a bare "NAME" removes it. `keep_fd` stays
    // open in the child; its output goes to files in `output_dir`. It runs in
    // `work_dir` (empty: this process's working directory), its input /dev/null.
    ChildProcess(std::vector<std::string> argv, std::vector<std::string> env,
                 const std::string &output_dir, int keep_fd = -1, const std::string &work_dir = "");
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    void signal(int signo) const;
    // Waits for the end, up to the test deadline; *status is the wait status.
    ::testing::AssertionResult wait_exit(int *status);

    std::string output() const;
    std::string errors() const;

  private:
    pid_t pid_ = -1;
    int status_ = 0;
    std::string out_path_, err_path_;
};

// The directory this test program lies in: the build's bin/.
std::string test_bin_dir();

// The command that starts this test program again with `args`: through the build's
// emulator when the tests run in one (the kernel cannot start an armhf test by itself).
std::vector<std::string> this_test_program(const std::vector<std::string> &args);

// A file's whole content; empty when it cannot be read.
std::string read_text(const std::string &path);
