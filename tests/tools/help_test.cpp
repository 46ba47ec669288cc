// Every program and script a user runs by hand answers --help and -h with its usage
// on standard output and status 0, and does nothing else: no file written where it
// runs, nothing made in the checkout, no build, set-up or measurement started. And the
// tools refuse a command line they cannot use, with a message and status 2, instead
// of guessing (lvgl-snapshot once drew a sample screen of another size than asked).
// camera_panel is the board program: its command line is the board's, it has none.

#include "child_process.h"
#include "sandbox_root.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <iterator>
#include <sstream>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace {

enum class Where { Built, Checkout };

struct Program {
    Where where;
    const char *path; // a program of this build's bin/, or a script's path in the checkout
};

const Program kPrograms[] = {
    {Where::Built, "lvgl-snapshot"},
    {Where::Built, "panel-snapshot"},
    {Where::Built, "panel-viewer"},
    {Where::Built, "scanout-demo"},
    {Where::Built, "scanout-demo-libdrm"},
    {Where::Built, "stream-camera"},
#ifdef HELP_TEST_PC_TOOLS
    {Where::Built, "rtsp_measure"},
#endif
    {Where::Checkout, "scripts/run-panel"},
    {Where::Checkout, "scripts/setup"},
    {Where::Checkout, "scripts/build"},
    {Where::Checkout, "scripts/test"},
    {Where::Checkout, "scripts/format"},
    {Where::Checkout, "tests/netns-run"},
    {Where::Checkout, "tests/e2e/measure-panel"},
    {Where::Checkout, "tests/e2e/measure-stream"},
    {Where::Checkout, "tests/tools/measure-viewer"},
    {Where::Checkout, "tests/platform/mpi/measure-encoder"},
    {Where::Checkout, "tests/display/measure-scanout-demo"},
    {Where::Checkout, "tests/platform/rtsp/measure-rtsp-clients"},
};

// The benchmarks that this build has.
std::vector<Program> benchmarks_built()
{
    std::vector<Program> all;
#ifdef HELP_TEST_BENCHMARKS
    static const std::vector<std::string> names = [] {
        std::vector<std::string> found;
        std::istringstream list(HELP_TEST_BENCHMARKS);
        for (std::string name; std::getline(list, name, ',');)
            found.push_back(name);
        return found;
    }();
    for (const std::string &name : names)
        all.push_back({Where::Built, name.c_str()});
#endif
    return all;
}

// The programs above and the benchmarks.
std::vector<Program> programs_run_by_hand()
{
    std::vector<Program> all(std::begin(kPrograms), std::end(kPrograms));
    std::vector<Program> benchmarks = benchmarks_built();
    all.insert(all.end(), benchmarks.begin(), benchmarks.end());
    return all;
}

void PrintTo(const Program &p, std::ostream *os)
{
    *os << p.path;
}

std::string name_of(const Program &p)
{
    std::string path = p.path;
    return path.substr(path.rfind('/') + 1);
}

std::string full_path(const Program &p)
{
    return (p.where == Where::Built ? test_bin_dir() : std::string(PROJECT_SOURCE_DIR)) + "/" +
           p.path;
}

// The names in a directory, sorted; "." and ".." left out.
std::vector<std::string> entries(const std::string &dir)
{
    std::vector<std::string> names;
    DIR *d = opendir(dir.c_str());
    if (d == nullptr)
        return {"<cannot read " + dir + ">"};
    while (const dirent *e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..")
            names.push_back(n);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

std::string lower(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

struct Outcome {
    int status = -1;
    std::string out, err;
    std::vector<std::string> left_in_work_dir; // what the program wrote where it ran
};

// `argv` run in an empty working directory of its own, with nothing on its input.
::testing::AssertionResult run(const SandboxRoot &root, const std::vector<std::string> &argv,
                               Outcome *result)
{
    static int serial = 0;
    const std::string work = root.dir() + "/work" + std::to_string(serial++);
    if (mkdir(work.c_str(), 0755) != 0)
        return ::testing::AssertionFailure() << "cannot make " << work;
    ChildProcess child(argv, {}, root.dir(), -1, work);
    ::testing::AssertionResult ended = child.wait_exit(&result->status);
    result->out = child.output();
    result->err = child.errors();
    result->left_in_work_dir = entries(work);
    return ended;
}

std::string list(const std::vector<std::string> &names)
{
    std::string text;
    for (const std::string &n : names)
        text += " " + n;
    return text;
}

class HelpOption : public ::testing::TestWithParam<Program> {
  protected:
    SandboxRoot root_;
};

TEST_P(HelpOption, PrintsTheUsageAndChangesNothing)
{
    const Program &p = GetParam();
    for (const char *option : {"--help", "-h"}) {
        SCOPED_TRACE(std::string(p.path) + " " + option);
        const std::vector<std::string> checkout_before = entries(PROJECT_SOURCE_DIR);
        Outcome r;
        ASSERT_TRUE(run(root_, {full_path(p), option}, &r));
        EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0)
            << "status " << r.status << "; standard error:\n"
            << r.err;
        EXPECT_NE(lower(r.out).find("usage"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(name_of(p)), std::string::npos) << r.out;
        EXPECT_TRUE(r.left_in_work_dir.empty()) << "written:" << list(r.left_in_work_dir);
        EXPECT_EQ(entries(PROJECT_SOURCE_DIR), checkout_before) << "the checkout changed";
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, HelpOption, ::testing::ValuesIn(programs_run_by_hand()),
                         [](const ::testing::TestParamInfo<Program> &param_info) {
                             std::string name = name_of(param_info.param);
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

struct Refused {
    const char *name;
    Program program;
    std::vector<std::string> args;
    const char *message; // on standard error
};

void PrintTo(const Refused &c, std::ostream *os)
{
    *os << c.program.path;
    for (const std::string &a : c.args)
        *os << " " << a;
}

class RefusedCommandLine : public ::testing::TestWithParam<Refused> {
  protected:
    SandboxRoot root_;
};

TEST_P(RefusedCommandLine, EndsWithStatusTwoAndSaysWhyWritingNothing)
{
    const Refused &c = GetParam();
    std::vector<std::string> argv = {full_path(c.program)};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    Outcome r;
    ASSERT_TRUE(run(root_, argv, &r));
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 2) << "status " << r.status;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(r.left_in_work_dir.empty()) << "written:" << list(r.left_in_work_dir);
}

const Program kLvglSnapshot = {Where::Built, "lvgl-snapshot"};

INSTANTIATE_TEST_SUITE_P(
    Tools, RefusedCommandLine,
    ::testing::Values(
        Refused{"LvglSnapshotWidthBelowTheSmallest",
                kLvglSnapshot,
                {"out.png", "63", "320"},
                "lvgl-snapshot: WIDTH \"63\" is not a whole number from 64 to 2047"},
        Refused{"LvglSnapshotHeightBeyondTheLargestImage",
                kLvglSnapshot,
                {"out.png", "480", "2048"},
                "lvgl-snapshot: HEIGHT \"2048\" is not a whole number from 64 to 2047"},
        Refused{"LvglSnapshotSizeThatIsNoNumber",
                kLvglSnapshot,
                {"out.png", "480px", "320"},
                "lvgl-snapshot: WIDTH \"480px\" is not a whole number from 64 to 2047"},
        Refused{"LvglSnapshotWidthWithoutHeight",
                kLvglSnapshot,
                {"out.png", "480"},
                "usage: lvgl-snapshot OUT.png [WIDTH HEIGHT]"},
        Refused{"LvglSnapshotUnknownOption",
                kLvglSnapshot,
                {"--size"},
                "lvgl-snapshot: unknown option --size"},
        Refused{"PanelSnapshotTooManyFiles",
                {Where::Built, "panel-snapshot"},
                {"a.fb", "b.fb", "out.png"},
                "usage: panel-snapshot [DISPLAY_FILE] OUT.png"},
        Refused{"MeasurePanelSecondsThatAreNoNumber",
                {Where::Checkout, "tests/e2e/measure-panel"},
                {"ten"},
                "measure-panel: SECONDS is a whole number above 0, not \"ten\""},
        Refused{"MeasureViewerNoSeconds",
                {Where::Checkout, "tests/tools/measure-viewer"},
                {"0"},
                "measure-viewer: SECONDS is a whole number above 0, not \"0\""},
        Refused{"BuildUnknownOption",
                {Where::Checkout, "scripts/build"},
                {"--all"},
                "build: unknown option --all"},
        Refused{"SetupUnknownOption",
                {Where::Checkout, "scripts/setup"},
                {"--tests"},
                "setup: unknown option --tests"},
        Refused{"RunPanelUnknownOption",
                {Where::Checkout, "scripts/run-panel"},
                {"--window"},
                "run-panel: unknown option --window"},
        Refused{"TestUnknownArgument",
                {Where::Checkout, "scripts/test"},
                {"plain"},
                "test: unknown argument plain"},
        Refused{"FormatUnknownArgument",
                {Where::Checkout, "scripts/format"},
                {"--all"},
                "format: unknown argument --all"}),
    [](const ::testing::TestParamInfo<Refused> &param_info) { return param_info.param.name; });

// A benchmark refuses a flag it does not know as the tools do, before it measures
// anything.
class RefusedBenchmarkFlag : public ::testing::TestWithParam<Program> {
  protected:
    SandboxRoot root_;
};

TEST_P(RefusedBenchmarkFlag, EndsWithStatusTwoAndSaysWhyWritingNothing)
{
    Outcome r;
    ASSERT_TRUE(run(root_, {full_path(GetParam()), "--benchmark_filtre=all"}, &r));
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 2) << "status " << r.status;
    EXPECT_NE(r.err.find("--benchmark_filtre=all"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_TRUE(r.left_in_work_dir.empty()) << "written:" << list(r.left_in_work_dir);
}

INSTANTIATE_TEST_SUITE_P(Benchmarks, RefusedBenchmarkFlag, ::testing::ValuesIn(benchmarks_built()),
                         [](const ::testing::TestParamInfo<Program> &param_info) {
                             return name_of(param_info.param);
                         });

} // namespace
