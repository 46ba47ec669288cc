// scripts/run-panel as a newcomer meets it: without a display it writes snapshots
// and says where; a viewer that cannot open a window gives way to the snapshots; a
// second run on the same sandbox refuses and names the running panel instead of
// deleting the sandbox under it; a panel that fails leaves its reason on the
// terminal; the set-up and build before the first run are only the panel's; and
// the set-up's check before every run only reads the package database.

#include "child_process.h"
#include "sandbox_root.h"
#include "test_wait.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

bool is_png(const std::string &path)
{
    return read_text(path).rfind("\x89PNG\r\n", 0) == 0;
}

// The number after `label` in `text` ("camera_panel pid 123"); -1 when missing.
int number_after(const std::string &text, const std::string &label)
{
    size_t at = text.find(label);
    return at == std::string::npos ? -1 : atoi(text.c_str() + at + label.size());
}

class RunPanel : public ::testing::Test {
  protected:
    void TearDown() override
    {
        for (Run &run : runs_)
            stop(run.process.get());
        runs_.clear();
    }

    // run-panel on this build's programs, with the sandbox `run_dir` (under the
    // test's directory), `display` as DISPLAY (empty: unset) and `more_env` besides.
    ChildProcess *start(const std::string &run_dir, const std::string &display,
                        const std::vector<std::string> &more_env = {})
    {
        return start_script(RUN_PANEL_PATH, {"--bin", test_bin_dir()}, run_dir, display, more_env);
    }

    // The run-panel script at `script` with `args`, as start() runs it.
    ChildProcess *start_script(const std::string &script, const std::vector<std::string> &args,
                               const std::string &run_dir, const std::string &display,
                               const std::vector<std::string> &more_env)
    {
        std::vector<std::string> env = {
            "PANEL_RUN_DIR=" + dir_ + "/" + run_dir, "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
            // SDL keeps allocations until exit; leaks are the end-to-end tests' concern.
            "ASAN_OPTIONS=detect_leaks=0"};
        env.push_back(display.empty() ? "DISPLAY" : "DISPLAY=" + display);
        env.insert(env.end(), more_env.begin(), more_env.end());
        std::vector<std::string> argv = {"bash", script};
        argv.insert(argv.end(), args.begin(), args.end());
        runs_.push_back(
            Run{std::make_unique<ChildProcess>(argv, env, dir_), dir_ + "/" + run_dir + ".lock"});
        return runs_.back().process.get();
    }

    // Ctrl-C, as a user ends the run; the panel is gone afterwards.
    void stop(ChildProcess *run)
    {
        if (!run->running())
            return;
        int panel = -1;
        for (const Run &r : runs_) {
            if (r.process.get() == run)
                panel = number_after(read_text(r.lock), "camera_panel pid ");
        }
        run->signal(SIGINT);
        int status = 0;
        EXPECT_TRUE(run->wait_exit(&status));
        if (panel > 0) {
            EXPECT_NE(kill(panel, 0), 0) << "camera_panel " << panel << " still runs";
        }
    }

    ::testing::AssertionResult said(ChildProcess *run, const std::string &what)
    {
        return test_wait::until([&] { return run->output().find(what) != std::string::npos; },
                                [&] {
                                    return "run-panel said:\n" + run->output() +
                                           "\nand on stderr:\n" + run->errors();
                                },
                                test_wait::kDeadline, std::chrono::milliseconds(50));
    }

    ::testing::AssertionResult snapshot_written(const std::string &png)
    {
        return test_wait::until([&] { return is_png(png); }, [&] { return "no PNG at " + png; },
                                test_wait::kDeadline, std::chrono::milliseconds(100));
    }

    struct Run {
        std::unique_ptr<ChildProcess> process;
        std::string lock; // beside its sandbox; names the running panel
    };
    SandboxRoot sandbox_; // removed after TearDown has stopped every run
    const std::string dir_ = sandbox_.dir();
    std::vector<Run> runs_;
};

TEST_F(RunPanel, WithoutADisplayWritesSnapshotsAndSaysWhere)
{
    ChildProcess *run = start("run", "");
    const std::string png = dir_ + "/run/panel.png";
    EXPECT_TRUE(said(run, "no display (DISPLAY is not set)"));
    EXPECT_TRUE(said(run, "a PNG snapshot of the panel every second at " + png));
    EXPECT_TRUE(snapshot_written(png));
    stop(run);
    EXPECT_NE(run->output().find("camera_panel ended with status"), std::string::npos)
        << run->output();
}

TEST_F(RunPanel, ViewerThatCannotOpenItsWindowGivesWayToSnapshots)
{
    ChildProcess *run = start("run", ":59321"); // no X server there
    EXPECT_TRUE(said(run, "panel-viewer cannot show the panel"));
    EXPECT_NE(run->errors().find("cannot open a window on display \":59321\""), std::string::npos)
        << run->errors();
    EXPECT_TRUE(snapshot_written(dir_ + "/run/panel.png"));
    EXPECT_TRUE(run->running());
}

TEST_F(RunPanel, SecondRunOnTheSameSandboxRefusesAndNamesTheRunningPanel)
{
    ChildProcess *first = start("run", "");
    ASSERT_TRUE(said(first, "press Ctrl-C to stop"));
    const std::string lock = read_text(dir_ + "/run.lock");
    int panel = number_after(lock, "camera_panel pid ");
    ASSERT_GT(panel, 0) << lock;

    ChildProcess *second = start("run", "");
    int status = -1;
    ASSERT_TRUE(second->wait_exit(&status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
    EXPECT_NE(second->errors().find("a panel already runs in " + dir_ + "/run"), std::string::npos)
        << second->errors();
    EXPECT_NE(second->errors().find("camera_panel pid " + std::to_string(panel)), std::string::npos)
        << second->errors();
    // The first run's sandbox and panel are as they were.
    struct stat st {};
    EXPECT_EQ(stat((dir_ + "/run/dev/input/event0").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(kill(panel, 0), 0);
    EXPECT_TRUE(first->running());

    // A sandbox of its own, as the message suggests, runs beside the first.
    ChildProcess *other = start("other", "");
    EXPECT_TRUE(said(other, "sandbox root " + dir_ + "/other"));
    EXPECT_TRUE(snapshot_written(dir_ + "/other/panel.png"));
}

struct PanelFailure {
    const char *name;
    const char *env;    // what makes the panel fail
    int status;         // the panel's exit status, which run-panel ends with too
    const char *reason; // the log line that says why
};

void PrintTo(const PanelFailure &c, std::ostream *os)
{
    *os << c.name;
}

class FailingPanel : public RunPanel, public ::testing::WithParamInterface<PanelFailure> {};

TEST_P(FailingPanel, EndsWithItsStatusAndShowsTheLastLinesOfItsLog)
{
    const PanelFailure &c = GetParam();
    ChildProcess *run = start("run", "", {c.env});
    int status = -1;
    ASSERT_TRUE(run->wait_exit(&status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << "status " << status;
    const std::string out = run->output(), err = run->errors();
    EXPECT_NE(out.find("camera_panel ended with status " + std::to_string(c.status)),
              std::string::npos)
        << out;
    const std::string heading = "the last lines of " + dir_ + "/run/camera_panel.log:\n";
    const size_t shown = err.find(heading);
    ASSERT_NE(shown, std::string::npos) << err;
    EXPECT_NE(err.find(c.reason, shown + heading.size()), std::string::npos) << err;
    EXPECT_EQ(err.back(), '\n') << err;
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, FailingPanel,
    ::testing::Values(PanelFailure{"MissingFont", "PANEL_FONT_FILE=/nonexistent/montserrat.woff", 1,
                                   "cannot load the UI font \"/nonexistent/montserrat.woff\""},
                      // Its last line has no line end.
                      PanelFailure{"CameraThatCannotStart",
                                   "PANEL_FAULTS=RK_MPI_VI_EnableChn=0xA0088009", 9,
                                   "rockit_pipe_get_video error"}),
    [](const ::testing::TestParamInfo<PanelFailure> &param_info) { return param_info.param.name; });

void write_script(const std::string &path, const std::string &text)
{
    std::ofstream(path) << "#!/bin/sh\n" << text;
    chmod(path.c_str(), 0755);
}

// run-panel without --bin, in a checkout of its own whose scripts/setup and `cmake` only
// note how they were called. The stand-in cmake's build "makes" each target it is asked
// for by linking this build's program of that name into the checkout's build/bin: the
// panel then runs only if those targets are all that run-panel needs.
class RunPanelSetUpAndBuild : public RunPanel {
  protected:
    void SetUp() override
    {
        ASSERT_EQ(mkdir(top_.c_str(), 0755), 0);
        ASSERT_EQ(mkdir((top_ + "/scripts").c_str(), 0755), 0);
        ASSERT_EQ(mkdir(stubs_.c_str(), 0755), 0);
        for (const char *script : {"run-panel", "build"}) {
            const std::string real =
                std::string(RUN_PANEL_PATH).substr(0, std::string(RUN_PANEL_PATH).rfind('/') + 1);
            ASSERT_EQ(symlink((real + script).c_str(), (top_ + "/scripts/" + script).c_str()), 0);
        }
        write_script(top_ + "/scripts/setup", "echo \"setup $*\" >>\"" + calls_ + "\"\n");
        write_script(stubs_ + "/cmake", "echo \"cmake $*\" >>\"" + calls_ + "\"\n" + R"(
if [ "$1" = --build ]; then
  bin=$2/bin
  mkdir -p "$bin"
  while [ $# -gt 0 ] && [ "$1" != --target ]; do shift; done
  [ $# -gt 0 ] && shift
  for target in "$@"; do
    ln -sf ")" + test_bin_dir() + R"(/$target" "$bin/$target"
    echo "[100%] Built target $target"
  done
else
  while [ $# -gt 0 ] && [ "$1" != -B ]; do shift; done
  mkdir -p "$2" && : >"$2/CMakeCache.txt"
fi
)");
    }

    // A whole run: the snapshot written, then Ctrl-C.
    ChildProcess *run_until_a_snapshot()
    {
        const std::string png = dir_ + "/run/panel.png";
        unlink(png.c_str()); // an earlier run's
        const char *path = getenv("PATH");
        ChildProcess *run = start_script(
            top_ + "/scripts/run-panel", {}, "run", "",
            {"PATH=" + stubs_ + ":" + (path != nullptr ? path : "/usr/bin:/bin"), "PANEL_JOBS=2"});
        EXPECT_TRUE(snapshot_written(png)) << run->output() << run->errors();
        stop(run);
        return run;
    }

    const std::string top_ = dir_ + "/checkout";
    const std::string stubs_ = dir_ + "/stubs";
    const std::string calls_ = dir_ + "/calls";
};

TEST_F(RunPanelSetUpAndBuild, SetsUpAndBuildsOnlyThePanelsProgramsAndShowsTheBuildGoing)
{
    ChildProcess *run = run_until_a_snapshot();
    EXPECT_NE(run->output().find("[100%] Built target camera_panel\n"), std::string::npos)
        << run->output();
    const std::string build = top_ + "/build";
    const std::string calls = read_text(calls_);
    // A new build directory is made without the tests, whose frameworks setup --panel
    // does not install.
    EXPECT_EQ(calls, "setup --panel\n"
                     "cmake -G Ninja -S " +
                         top_ + " -B " + build +
                         " -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF\n"
                         "cmake --build " +
                         build + " -j 2 --target camera_panel panel-viewer panel-snapshot\n");

    // Again: the build directory is there, so only the build runs, which CMake's own
    // check configures again when a CMake file changed.
    ASSERT_EQ(unlink(calls_.c_str()), 0);
    run_until_a_snapshot();
    const std::string again = read_text(calls_);
    EXPECT_EQ(again.find(" -S "), std::string::npos) << again;
    EXPECT_NE(again.find("cmake --build " + build), std::string::npos) << again;
}

struct SetupCase {
    const char *name;
    const char *option;
    const char *not_installed; // blank-separated; the package database lists them last
    const char *installs;      // the apt-get install line; empty: apt is never asked
};

void PrintTo(const SetupCase &c, std::ostream *os)
{
    *os << c.name;
}

// scripts/setup, run before every run-panel, in a checkout of its own over a package
// database (dpkg, dpkg-query) that says what the case says; apt-get, apt-cache and
// curl only note their calls.
class SetupRun : public RunPanel {
  protected:
    void SetUp() override
    {
        RunPanel::SetUp();
        for (const std::string &d : {top_, top_ + "/scripts", top_ + "/.deps", stubs_})
            ASSERT_EQ(mkdir(d.c_str(), 0755), 0) << d;
        const std::string real = RUN_PANEL_PATH;
        ASSERT_EQ(symlink((real.substr(0, real.rfind('/') + 1) + "setup").c_str(),
                          (top_ + "/scripts/setup").c_str()),
                  0);
    }

    // The package database: every package installed but those in `not_installed`
    // (blank-separated).
    void packages_installed_but(const std::string &not_installed)
    {
        write_script(stubs_ + "/dpkg", R"(case $1 in
  --print-architecture) echo amd64 ;;
  --print-foreign-architectures) echo armhf ;;
  *) exit 1 ;;
esac
)");
        // As dpkg-query names them: the native architecture's "same" packages with ":amd64".
        write_script(stubs_ + "/dpkg-query", "missing=' " + not_installed + R"( '
shift 2
for p in "$@"; do
  case $missing in *" $p "*) ;; *) case $p in *:*) echo "installed $p 1.0" ;; *) echo "installed $p:amd64 1.0" ;; esac ;; esac
done
for p in "$@"; do
  case $missing in *" $p "*) echo "not-installed $p " ;; esac
done
)");
        for (const char *tool : {"apt-get", "apt-cache"})
            write_script(stubs_ + "/" + tool,
                         "echo \"" + std::string(tool) + " $*\" >>\"" + calls_ + "\"\n");
    }

    // Runs setup with `option` (none when empty) until it ends; its exit status.
    int run_setup(const std::string &option, ChildProcess **ran)
    {
        const char *path = getenv("PATH");
        std::vector<std::string> argv = {"bash", top_ + "/scripts/setup"};
        if (!option.empty())
            argv.push_back(option);
        setup_ = std::make_unique<ChildProcess>(
            argv,
            std::vector<std::string>{"PATH=" + stubs_ + ":" +
                                     (path != nullptr ? path : "/usr/bin:/bin")},
            dir_);
        *ran = setup_.get();
        int status = -1;
        EXPECT_TRUE(setup_->wait_exit(&status));
        return status;
    }

    std::string font() const { return top_ + "/.deps/fonts/montserrat-latin-500-normal.woff"; }

    const std::string top_ = dir_ + "/checkout", stubs_ = dir_ + "/stubs", calls_ = dir_ + "/calls";
    std::unique_ptr<ChildProcess> setup_;
};

class SetupCheck : public SetupRun, public ::testing::WithParamInterface<SetupCase> {};

TEST_P(SetupCheck, AsksOnlyThePackageDatabaseAndInstallsWhatIsMissing)
{
    const SetupCase &c = GetParam();
    ASSERT_EQ(mkdir((top_ + "/.deps/fonts").c_str(), 0755), 0);
    std::ofstream(font()) << "wOFF";
    packages_installed_but(c.not_installed);
    ChildProcess *setup = nullptr;
    const int status = run_setup(c.option, &setup);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "status " << status << "\n"
        << setup->output() << setup->errors();
    const std::string calls = read_text(calls_);
    if (*c.installs == '\0') {
        EXPECT_EQ(calls, "");
        EXPECT_EQ(setup->output(), "");
    } else {
        EXPECT_EQ(calls, std::string("apt-get update -q\n") + c.installs + "\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Packages, SetupCheck,
    ::testing::Values(SetupCase{"EverythingThere", "", "", ""},
                      SetupCase{"PanelsThere", "--panel", "", ""},
                      // The test tools are not the panel's.
                      SetupCase{"PanelsThereTestToolsNot", "--panel", "qemu-user ffmpeg", ""},
                      SetupCase{"OneOfThePanelsMissing", "--panel", "ninja-build",
                                "apt-get install -y -q --no-install-recommends ninja-build"},
                      SetupCase{"TestToolsMissing", "", "qemu-user libgtest-dev:armhf",
                                "apt-get install -y -q --no-install-recommends "
                                "qemu-user libgtest-dev:armhf"}),
    [](const ::testing::TestParamInfo<SetupCase> &param_info) { return param_info.param.name; });

// The font comes from the network: setup takes nothing out of a package that is not the
// one it names, and leaves no font behind that the panel would then load.
TEST_F(SetupRun, RefusesAFontPackageThatIsNotTheExpectedOne)
{
    packages_installed_but("");
    // A download that brings other bytes than the package's: a tarball with a font in it.
    write_script(stubs_ + "/curl", R"(out=
while [ $# -gt 0 ]; do [ "$1" = -o ] && out=$2; shift; done
d=$(mktemp -d)
mkdir -p "$d/package/files"
echo wOFF-not-montserrat >"$d/package/files/montserrat-latin-500-normal.woff"
tar -czf "$out" -C "$d" package
rm -rf "$d"
echo "curl $*" >>")" + calls_ + "\"\n");
    ChildProcess *setup = nullptr;
    const int status = run_setup("--panel", &setup);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1)
        << "status " << status << "\n"
        << setup->output() << setup->errors();
    EXPECT_NE(setup->errors().find("is not the one expected"), std::string::npos)
        << setup->errors();
    struct stat st;
    EXPECT_NE(stat(font().c_str(), &st), 0) << "a font was installed from an unchecked package";
}

} // namespace
