#pragma once
// A program run by a test (ffmpeg, ffprobe), with its standard output and error in
// files of its own. The destructor kills a child still running and reaps it.

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

class ChildProcess {
  public:
    explicit ChildProcess(const std::vector<std::string> &argv);
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Waits for the end; true with the exit status (or 128 + signal), false on time-out.
    bool wait(std::chrono::milliseconds timeout, int *status);
    void signal(int sig) const;
    bool running();

    std::string out() const;
    std::string err() const;
    // The command line, for messages.
    const std::string &command() const { return command_; }

  private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = -1;
    std::string out_path_;
    std::string err_path_;
    std::string command_;
};
