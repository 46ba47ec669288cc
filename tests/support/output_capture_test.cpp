// The capture of standard output and standard error that the tests share: what it
// catches, and that the streams come back however the captured stretch ends.

#include "output_capture.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

bool has(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

TEST(OutputCapture, CatchesEachChosenStreamAndLeavesTheOther)
{
    const CapturedOutput both = capture_output(
        [] {
            std::printf("printf line\n");
            std::cout << "stream line" << std::endl;
            std::fprintf(stderr, "error line\n");
        },
        Captured::out_and_err);
    EXPECT_EQ(both.out, "printf line\nstream line\n");
    EXPECT_EQ(both.err, "error line\n");

    OutputCapture outer(Captured::out_and_err);
    const CapturedOutput err_only = capture_output(
        [] {
            std::printf("to out\n");
            std::fprintf(stderr, "to err\n");
        },
        Captured::err);
    const CapturedOutput around = outer.end();
    EXPECT_EQ(err_only.err, "to err\n");
    EXPECT_EQ(err_only.out, "");
    EXPECT_EQ(around.out, "to out\n");
    EXPECT_EQ(around.err, "");
}

TEST(OutputCapture, OutputOfAnotherThreadIsCaughtUntilTheEnd)
{
    OutputCapture capture;
    std::thread writer([] { std::printf("from a thread\n"); });
    writer.join();
    EXPECT_EQ(capture.end().out, "from a thread\n");
    EXPECT_EQ(capture.end().out, "") << "ended once";
}

void fail_inside_capture()
{
    OutputCapture capture;
    std::printf("caught text\n");
    FAIL() << "the body's own failure";
}

void throw_inside_capture()
{
    OutputCapture capture(Captured::out_and_err);
    std::printf("caught text\n");
    throw std::runtime_error("the body's own exception");
}

// An outer capture sees where standard output goes once the inner one is left.
TEST(OutputCapture, FatalFailureInsideGivesTheStreamBack)
{
    OutputCapture outer;
    EXPECT_FATAL_FAILURE(fail_inside_capture(), "the body's own failure");
    std::printf("after the failure\n");
    const std::string out = outer.end().out;
    EXPECT_TRUE(has(out, "after the failure")) << out;
}

TEST(OutputCapture, ExceptionInsideGivesTheStreamsBackAndShowsWhatWasCaught)
{
    OutputCapture outer(Captured::out_and_err);
    EXPECT_THROW(throw_inside_capture(), std::runtime_error);
    std::printf("after the exception\n");
    std::fprintf(stderr, "error after the exception\n");
    const CapturedOutput seen = outer.end();
    EXPECT_TRUE(has(seen.out, "after the exception")) << seen.out;
    EXPECT_TRUE(has(seen.err, "error after the exception")) << seen.err;
    EXPECT_LT(seen.out.find("caught text"), seen.out.find("after the exception")) << seen.out;
}

// What a child process writes to its standard output (a pipe) while it runs
// `scenario` and then prints a line as the next test would; empty when it did not end
// with status 0.
std::string output_of_child(void (*scenario)())
{
    int out[2];
    if (pipe(out) != 0) {
        ADD_FAILURE() << "no pipe";
        return "";
    }
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        dup2(out[1], STDOUT_FILENO);
        scenario();
        std::printf("the next test's output\n");
        std::fflush(stdout);
        _exit(0);
    }
    close(out[1]);
    std::string seen;
    char chunk[4096];
    for (ssize_t n; child > 0 && (n = read(out[0], chunk, sizeof(chunk))) != 0;)
        if (n > 0)
            seen.append(chunk, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "the child did not end well, status " << status << ":\n" << seen;
        return "";
    }
    return seen;
}

// A test that fails inside a capture: its failure, what the capture caught and what
// comes after it all reach the real standard output.
TEST(OutputCapture, AFailingTestLeavesNothingCapturedBehind)
{
    const std::string seen = output_of_child(fail_inside_capture);
    EXPECT_TRUE(has(seen, "the body's own failure")) << seen;
    EXPECT_TRUE(has(seen, "caught text")) << seen;
    EXPECT_TRUE(has(seen, "the next test's output")) << seen;
}

void fail_inside_a_stretch_that_ends_normally()
{
    const std::string caught =
        capture_output([] { ADD_FAILURE() << "a failure whose text the capture took"; }).out;
    (void)caught;
}

// The failure's text went into the capture, which the test may never show: it is
// written to the real standard output as well.
TEST(OutputCapture, AFailureDuringACaptureIsShownOnTheRealStandardOutput)
{
    const std::string seen = output_of_child(fail_inside_a_stretch_that_ends_normally);
    EXPECT_TRUE(has(seen, "a failure whose text the capture took")) << seen;
    EXPECT_TRUE(has(seen, "the next test's output")) << seen;
}

std::string capture_with_no_descriptor_left()
{
    return capture_output([] { std::printf("not caught\n"); }).out;
}

TEST(OutputCapture, ACaptureThatCannotBeMadeFailsTheTestAndLeavesTheStream)
{
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int lowest_free = dup(STDOUT_FILENO);
    ASSERT_GE(lowest_free, 0);
    close(lowest_free);
    struct rlimit limit = saved;
    limit.rlim_cur = static_cast<rlim_t>(lowest_free);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    std::string caught = "<not run>";
    EXPECT_NONFATAL_FAILURE(caught = capture_with_no_descriptor_left(),
                            "standard output cannot be captured");
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_EQ(caught, "");
    // Standard output is where it was: a capture made now catches it.
    EXPECT_EQ(capture_output([] { std::printf("caught\n"); }).out, "caught\n");
}

} // namespace
