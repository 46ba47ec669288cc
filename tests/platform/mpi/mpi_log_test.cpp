/*
 * Tests RK_LOG's output and how it picks its level. Each test runs under a fresh sandbox root with
 * a tmp directory and no rt_log_level variable. The logger's settings are reloaded after every
 * change to the level file or the environment, and its output is captured. The checks cover the
 * line layout, the joining of inner line ends, the order in which the file, the environment and a
 * default decide the level, and that lines from concurrent threads stay whole.
 */
#include "mpi_testing.h"
#include "output_capture.h"
#include "rockit.h"
#include "sandbox_root.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A private sandbox root holding tmp/rt_log_level, and a clean environment.
class RkLog : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_EQ(mkdir(root_.path("/tmp").c_str(), 0755), 0);
        unsetenv("rt_log_level");
        // Reloading after the unset keeps a level left by an earlier test from carrying over.
        mpi_test_log_reload();
    }
    void TearDown() override
    {
        unsetenv("rt_log_level");
        mpi_test_log_reload();
    }
    std::string level_file() const { return root_.path("/tmp/rt_log_level"); }
    void write_level_file(const std::string &text)
    {
        FILE *f = std::fopen(level_file().c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(text.c_str(), f);
        std::fclose(f);
        mpi_test_log_reload();
    }
    void set_env_level(const char *value)
    {
        setenv("rt_log_level", value, 1);
        mpi_test_log_reload();
    }
    // The highest level that still prints, found by logging at every level.
    static int printing_level()
    {
        int highest = -1;
        // Each level from 1 to 6 is tried, and the result is the highest one that wrote anything.
        // It is -1 when none did, which is what an environment of "0" expects.
        for (int level = 1; level <= 6; ++level) {
            if (!capture_output([level] {
                     RK_LOG(level, RK_LOG_MODULE_WORD, "probe", "probe_fn", 1);
                 }).out.empty())
                highest = level;
        }
        return highest;
    }

  private:
    NamedSandboxRoot root_;
};

TEST_F(RkLog, PrintsOneLineWithFunctionLineAndArguments)
{
    const std::string out =
        capture_output([] {
            RK_LOG(2, RK_LOG_MODULE_WORD, "received signo %d \n", "sig_proc", 42, 2);
        }).out;
    // Level 2 shows as E, and the function name and line number passed to RK_LOG appear as
    // sig_proc(42) before the formatted text.
    EXPECT_EQ(out, "[cmpi] E sig_proc(42): received signo 2 \n");
}

TEST_F(RkLog, ColourWrappedMessageKeepsItsWrapperOnOneLine)
{
    OutputCapture capture; // in the test's own body: the line names TestBody
    RK_LOGE("received signo %d \n", 2);
    const std::string out = capture.end().out;
    EXPECT_NE(out.find("\33[31m\33[1mreceived signo 2 \33[0m\n"), std::string::npos) << out;
    EXPECT_NE(out.find("TestBody("), std::string::npos) << out;
    // The only newline is the last character, so the colour codes did not split the message over
    // lines.
    EXPECT_EQ(out.find('\n'), out.size() - 1);
}

TEST_F(RkLog, InnerLineEndsBecomeBlanks)
{
    EXPECT_EQ(capture_output([] { RK_LOG(2, 0, "a\nb\n", "f", 1); }).out, "[cmpi] E f(1): a b\n");
}

TEST_F(RkLog, LevelComesFromFileThenEnvironmentThenDefault)
{
    struct Case {
        const char *env;  // null: unset
        const char *file; // null: no file
        int expected;
    };
    // A readable level file wins. A file saying 7, -1, abc, "3 4" or nothing is ignored and the
    // environment decides. An environment of 9 or x, or none, leaves the default 4, and "0"
    // silences every level.
    const Case cases[] = {
        {nullptr, nullptr, 4}, {"6", nullptr, 6},   {"2", nullptr, 2},  {"0", nullptr, -1},
        {"6", "3", 3},         {nullptr, "5\n", 5}, {"6", " 1 \n", 1},  {"6", "7", 6},
        {"6", "-1", 6},        {"5", "abc", 5},     {"5", "3 4", 5},    {"5", "", 5},
        {"9", nullptr, 4},     {"x", nullptr, 4},   {nullptr, "12", 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("env=") + (c.env ? c.env : "unset") +
                     " file=" + (c.file ? c.file : "none"));
        // Removed first so each case starts without the file an earlier case wrote.
        std::remove(level_file().c_str());
        if (c.env != nullptr)
            set_env_level(c.env);
        else
            unsetenv("rt_log_level");
        if (c.file != nullptr)
            write_level_file(c.file);
        mpi_test_log_reload();
        EXPECT_EQ(printing_level(), c.expected);
    }
}

TEST_F(RkLog, LinesFromManyThreadsNeverInterleave)
{
    OutputCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                RK_LOG(2, 0, "thread %d line %d %s", "worker", 7, t, i,
                       "padding-padding-padding-padding-padding-padding");
        });
    }
    for (std::thread &t : threads)
        t.join();
    const std::string out = capture.end().out;
    size_t lines = 0, start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        std::string line = out.substr(start, end - start);
        // Every line must start with the whole prefix and still hold the padding, so no other
        // thread's text cut into it.
        EXPECT_EQ(line.rfind("[cmpi] E worker(7): thread ", 0), 0u) << line;
        EXPECT_NE(line.find(" padding-padding-padding-padding-padding-padding"), std::string::npos)
            << line;
        ++lines;
        start = end + 1;
    }
    // 4 threads times 200 lines each.
    EXPECT_EQ(lines, 800u);
}

} // namespace
