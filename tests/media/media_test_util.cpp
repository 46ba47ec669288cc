#include "media_test_util.h"

#include "mpi_testing.h"
#include "sandbox_root.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>

const std::string &media_test_dir()
{
    static const std::string &dir = []() -> const std::string & {
        const std::string &made = program_sandbox_root().dir();
        mpi_test_log_reload();
        return made;
    }();
    return dir;
}

int media_open_fd_count()
{
    return open_fd_count();
}

namespace {

bool g_capturing = false;

// A test that fails between media_stdout_begin and media_stdout_end leaves the capture
// open: its failure text would stay in the capture and the next test's capture would
// end the whole program. This gives the captured output back at the end of the test.
class OpenCaptureCloser : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo &test) override
    {
        if (!g_capturing)
            return;
        const std::string left = media_stdout_end();
        fprintf(stderr, "%s ended with its standard output still captured; it was:\n%s\n",
                test.name(), left.c_str());
    }
};

const bool g_closer_installed = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new OpenCaptureCloser);
    return true;
}();

} // namespace

void media_stdout_begin()
{
    fflush(stdout);
    testing::internal::CaptureStdout();
    g_capturing = true;
}

std::string media_stdout_end()
{
    fflush(stdout);
    g_capturing = false;
    return testing::internal::GetCapturedStdout();
}

int media_count(const std::string &text, const std::string &needle)
{
    int count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}

std::string media_hex(RK_S32 code)
{
    char text[16];
    snprintf(text, sizeof(text), "%x", static_cast<unsigned>(code));
    return text;
}
