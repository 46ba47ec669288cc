/*
 * Redirects standard output, standard error or both into anonymous memory files by duplicating a
 * memfd over descriptor 1 or 2, keeping a copy of the previous target so finish() can put it back
 * and then read what was caught. A counter and g_real_stdout, guarded by g_mutex, remember the
 * outermost capture's saved standard output so the FailureEcho listener can print failures there
 * while output is swallowed. Streams must come back in the reverse order they were taken. The
 * destructor ends the capture and, when an exception is unwinding or the test gained failures
 * since construction, writes the caught text back out.
 */
#include "output_capture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <mutex>
#include <sstream>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The real standard output while any capture of it is open, for the failure echo.
std::mutex g_mutex;
// Open captures of standard output: only the first begin() sets g_real_stdout and only the last
// finish() clears it.
int g_stdout_captures = 0;
int g_real_stdout = -1;

const char *stream_name(int fd)
{
    return fd == STDOUT_FILENO ? "standard output" : "standard error";
}

void flush(int fd)
{
    std::fflush(fd == STDOUT_FILENO ? stdout : stderr);
}

void write_all(int fd, const std::string &text)
{
    // Retries on EINTR and continues after partial writes; any other error, or a write of zero
    // bytes, drops the rest.
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

// Sizes the string by fstat and reads with pread at explicit offsets, so the position left by the
// redirected writes does not matter; a short read trims the string to what was read.
std::string read_all(int file, int fd)
{
    struct stat st {};
    if (fstat(file, &st) != 0) {
        ADD_FAILURE() << "the capture of " << stream_name(fd)
                      << " cannot be read: " << std::strerror(errno);
        return "";
    }
    std::string text(static_cast<size_t>(st.st_size), '\0');
    size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = pread(file, &text[got], text.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    text.resize(got);
    return text;
}

// 0 outside a test; the constructor and destructor compare two of these counts to tell whether a
// failure happened during the capture.
int failed_parts_of_current_test()
{
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    if (test == nullptr)
        return 0;
    int failed = 0;
    for (int i = 0; i < test->result()->total_part_count(); ++i)
        failed += test->result()->GetTestPartResult(i).failed();
    return failed;
}

// GoogleTest prints a failure on standard output: inside a capture the text would go
// to the capture and be seen by no one. This writes it to the real standard output too.
class FailureEcho : public testing::EmptyTestEventListener {
    void OnTestPartResult(const testing::TestPartResult &result) override
    {
        if (!result.failed())
            return;
        std::ostringstream text;
        text << (result.file_name() != nullptr ? result.file_name() : "unknown file") << ":"
             << result.line_number() << ": Failure while standard output was captured\n"
             << result.message() << "\n";
        std::lock_guard<std::mutex> lock(g_mutex);
        // With no standard output capture open this is -1, and GoogleTest's own report already
        // reaches the terminal.
        if (g_real_stdout >= 0)
            write_all(g_real_stdout, text.str());
    }
};

// Appends the listener once, during static initialization of this unit; GoogleTest's listener list
// takes ownership of it.
const bool g_failure_echo_installed = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new FailureEcho);
    return true;
}();

} // namespace

// Captured::out skips err, Captured::err skips out, and out_and_err takes both.
OutputCapture::OutputCapture(Captured streams)
    : exceptions_at_start_(std::uncaught_exceptions()),
      failures_at_start_(failed_parts_of_current_test())
{
    (void)g_failure_echo_installed;
    if (streams != Captured::err)
        begin(out_, STDOUT_FILENO);
    if (streams != Captured::out)
        begin(err_, STDERR_FILENO);
}

bool OutputCapture::begin(Stream &stream, int fd)
{
    // Flushing first sends text buffered before the capture to the old target instead of into the
    // memory file.
    flush(fd);
    const int file = memfd_create("output-capture", MFD_CLOEXEC);
    if (file < 0) {
        ADD_FAILURE() << stream_name(fd) << " cannot be captured: " << std::strerror(errno);
        return false;
    }
    // The copy goes to descriptor 3 or above, so it never lands on 0, 1 or 2, and close-on-exec
    // keeps it out of started programs.
    const int saved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    // On failure everything opened here is closed and the Stream stays empty, so finish() returns
    // "" and the stream is left as it was.
    if (saved < 0 || dup2(file, fd) < 0) {
        ADD_FAILURE() << stream_name(fd) << " cannot be captured: " << std::strerror(errno);
        if (saved >= 0)
            close(saved);
        close(file);
        return false;
    }
    stream = Stream{fd, saved, file};
    if (fd == STDOUT_FILENO) {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Nested example: the outer begin makes the count 1 and stores the terminal's copy; the
        // inner begin makes it 2 and keeps that, since its saved descriptor is the outer memory
        // file.
        if (g_stdout_captures++ == 0)
            g_real_stdout = saved;
    }
    return true;
}

std::string OutputCapture::finish(Stream &stream)
{
    // An empty Stream, never begun, failed or already finished, yields "", which is why end() can
    // be called twice.
    if (stream.file < 0)
        return "";
    flush(stream.fd);
    if (stream.fd == STDOUT_FILENO) {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (--g_stdout_captures == 0)
            g_real_stdout = -1;
    }
    if (dup2(stream.saved, stream.fd) < 0)
        ADD_FAILURE() << stream_name(stream.fd)
                      << " cannot be given back: " << std::strerror(errno);
    close(stream.saved);
    std::string text = read_all(stream.file, stream.fd);
    close(stream.file);
    // Resetting marks the stream finished, so a later end() or the destructor returns "".
    stream = Stream{};
    return text;
}

CapturedOutput OutputCapture::end()
{
    CapturedOutput output;
    // Standard error first: the last stream taken is the first given back.
    output.err = finish(err_);
    output.out = finish(out_);
    return output;
}

OutputCapture::~OutputCapture()
{
    // Example: failures_at_start_ 0 and a FAIL() inside the scope raise the count to 1, so 1 > 0
    // and the caught text is echoed.
    const bool left_early = std::uncaught_exceptions() > exceptions_at_start_ ||
                            failed_parts_of_current_test() > failures_at_start_;
    const CapturedOutput output = end();
    if (!left_early)
        return;
    // Each text goes to its own stream, restored by end() above; empty texts are skipped.
    const std::pair<int, const std::string *> caught[] = {{STDERR_FILENO, &output.err},
                                                          {STDOUT_FILENO, &output.out}};
    for (const auto &[fd, text] : caught) {
        if (text->empty())
            continue;
        flush(fd);
        write_all(fd, std::string("[ captured ] what the failing stretch wrote to ") +
                          stream_name(fd) + ":\n" + *text);
    }
}

CapturedOutput capture_output(const std::function<void()> &body, Captured streams)
{
    // If body throws, the capture's destructor still gives the streams back and echoes what it
    // caught.
    OutputCapture capture(streams);
    body();
    return capture.end();
}

int occurrences(const std::string &text, const std::string &part)
{
    int count = 0;
    // Steps one character past each match, so "aa" in "aaa" is found at 0 and 1, giving 2; an
    // empty part counts text.size() + 1.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}
