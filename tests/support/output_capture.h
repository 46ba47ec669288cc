#pragma once
// What a stretch of a test writes to standard output or standard error (RK_LOG lines,
// a module's messages), caught in memory instead of reaching the terminal.
//
// The streams always come back: at end(), or when the capture object goes out of scope
// because an ASSERT failed or an exception left the stretch early. Text caught by a
// stretch left early is written out once the stream is back, and a failure reported
// while standard output is caught is written to the real standard output as well, so a
// failing test shows why and the next test's output is not swallowed. A capture that
// cannot be set up or ended is a test failure, not the end of the program.

#include <functional>
#include <string>

// Which streams a capture catches.
enum class Captured { out, err, out_and_err };

struct CapturedOutput {
    std::string out; // standard output
    std::string err; // standard error
};

// Catches the streams from construction until end() or destruction. Captures may nest:
// an inner one gives the streams back to the outer one.
class OutputCapture {
  public:
    explicit OutputCapture(Captured streams = Captured::out);
    ~OutputCapture();
    OutputCapture(const OutputCapture &) = delete;
    OutputCapture &operator=(const OutputCapture &) = delete;

    // Gives the streams back and returns what was written to them; once ended, the
    // capture returns empty texts.
    CapturedOutput end();

  private:
    // One stream redirected into a memory file of its own.
    struct Stream {
        int fd = -1;    // 1 or 2
        int saved = -1; // where the stream pointed before
        int file = -1;  // the memory file that catches it
    };
    bool begin(Stream &stream, int fd);
    std::string finish(Stream &stream);

    Stream out_;
    Stream err_;
    int exceptions_at_start_ = 0;
    int failures_at_start_ = 0;
};

// What `body` wrote to the chosen streams, given back however `body` ends.
CapturedOutput capture_output(const std::function<void()> &body, Captured streams = Captured::out);

// How often `part` occurs in `text` (a line in what a stretch printed, say); overlapping
// occurrences count each.
int occurrences(const std::string &text, const std::string &part);
