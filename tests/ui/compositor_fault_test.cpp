/*
 * Drives the compositor thread with one injected failure at a time and checks what it prints on
 * standard output and whether the preview keeps going. Each FaultCase names a window layout, a
 * call to fail and the line expected. run_with_fault sets the layout, waits for a camera frame,
 * arms the fault, then starts the compositor under output capture and stops it once the fault has
 * fired. The pattern helpers match the captured text, where '#' stands for a number and '*' for
 * any text within a line. A few fixed tests check that camera frames come back after failures,
 * that a run of failures is logged once, and that each RGA call site prints a distinct number.
 */
#include "compositor_rig.h"

#include "fault_inject.h"
#include "output_capture.h"
#include "rga_testing.h"
#include "test_wait.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

namespace {

enum class Windows { None, FullScreen, Smaller };

// One row of the parameterised test; name becomes the test's name, so each must be unique and a
// valid test name.
struct FaultCase {
    const char *name;
    Windows windows;
    // The call to fail, with code as what fault_inject makes it return and skip as how many such
    // calls it lets through first: FullCameraFd skips the UI buffer's descriptor, WindowUiBlend
    // the camera blend.
    const char *op;
    long long code;
    unsigned skip;
    // A line expected on standard output, '#' standing for a decimal number and '*'
    // for any text; null: the failure is silent.
    const char *message;
    // When set, run_with_fault waits for the thread to exit instead of for more frames; every row
    // below leaves it false.
    bool ends_thread;
    // Passed to the rig after the run; only the rows failing releasebuffer_handle set it to 1.
    size_t leftover_handles;
};

// The cast to int32_t keeps the sign the compositor prints in decimal, as in FullAlloc's
// "-1609596912" line, while the hex lines show a00f8010.
constexpr long long kCode = static_cast<int32_t>(0xA00F8010);
constexpr long long kImFailed = IM_STATUS_FAILED;

// Whether `text` at `t` starts with what `pattern` at `p` describes.
bool matches_here(const char *p, const char *t)
{
    // The pattern is used up: a match, whatever text follows.
    if (*p == '\0')
        return true;
    if (*p == '*')
        return matches_here(p + 1, t) || (*t != '\0' && *t != '\n' && matches_here(p, t + 1));
    if (*p == '#') {
        // An optional minus sign then at least one digit, all the digits taken greedily: "-12,
        // check" matches "#, check" with digits ending at the comma.
        const char *digits = t + (*t == '-');
        if (!std::isdigit(static_cast<unsigned char>(*digits)))
            return false;
        while (std::isdigit(static_cast<unsigned char>(*digits)))
            ++digits;
        return matches_here(p + 1, digits);
    }
    return *p == *t && matches_here(p + 1, t + 1);
}

// Whether some line of `printed` holds `pattern`; the number '#' matched first goes
// to *number when asked for.
bool printed_has(const std::string &printed, const char *pattern, long *number = nullptr)
{
    // Tries every start position, so a pattern can match mid-line; the earliest start wins, which
    // is why strtol at t reads the whole leading number when the pattern begins with '#'.
    for (const char *t = printed.c_str(); *t != '\0'; ++t)
        if (matches_here(pattern, t)) {
            if (number != nullptr)
                *number = std::strtol(t, nullptr, 10);
            return true;
        }
    return false;
}

// Every failure line the compositor can print.
const char *const kAnyFailure[] = {"check error", "imrotate failed", "MmzAlloc failed",
                                   "timeout",     "fail ",           "failed. err"};

// Rows are grouped by layout (no window, full screen, a small window), since each layout takes a
// different path through the pass.
const FaultCase kFaultCases[] = {
    {"UiOnlyBlend", Windows::None, "imblend_t", kImFailed, 0, "#, check error! Fatal error", false,
     0},
    {"UiOnlyImport", Windows::None, "importbuffer_fd", 0, 0, "#, check error! Invalid parameters",
     false, 0},
    {"UiOnlySend", Windows::None, "RK_MPI_VO_SendFrame", kCode, 0,
     "RK_MPI_VO_SendFrame timeout a00f8010", false, 0},
    {"UiOnlyRelease", Windows::None, "releasebuffer_handle", kImFailed, 0, nullptr, false, 1},
    {"FullFrameMissing", Windows::FullScreen, "RK_MPI_VI_GetChnFrame", kCode, 0, nullptr, false, 0},
    {"FullCameraFd", Windows::FullScreen, "RK_MPI_MB_Handle2Fd", kCode, 1,
     "#, imrotate failed! Invalid parameters", false, 0},
    {"FullCameraImport", Windows::FullScreen, "importbuffer_fd", 0, 0,
     "#, imrotate failed! Invalid parameters", false, 0},
    {"FullStatus", Windows::FullScreen, "RK_MPI_VI_QueryChnStatus", kCode, 0,
     "RK_MPI_VI_QueryChnStatus fail a00f8010", false, 0},
    {"FullBufferSize", Windows::FullScreen, "RK_MPI_CAL_COMM_GetPicBufferSize", kCode, 0,
     "disp_thread(#)*get picture buffer size failed. err 0xa00f8010", false, 0},
    {"FullAlloc", Windows::FullScreen, "RK_MPI_SYS_MmzAlloc", kCode, 0,
     "-1609596912, RK_MPI_SYS_MmzAlloc failed! disp_thread", false, 0},
    {"FullRotate", Windows::FullScreen, "imrotate_t", kImFailed, 0,
     "#, imrotate failed! Fatal error", false, 0},
    {"FullComposite", Windows::FullScreen, "imblend_t", kImFailed, 0, "#, check error! Fatal error",
     false, 0},
    {"FullSend", Windows::FullScreen, "RK_MPI_VO_SendFrame", kCode, 0,
     "RK_MPI_VO_SendFrame timeout a00f8010", false, 0},
    {"FullGiveBack", Windows::FullScreen, "RK_MPI_VI_ReleaseChnFrame", kCode, 0,
     "RK_MPI_VI_ReleaseChnFrame fail a00f8010", false, 0},
    {"FullFree", Windows::FullScreen, "RK_MPI_SYS_MmzFree", kCode, 0,
     "RK_MPI_SYS_MmzFree fail a00f8010", false, 0},
    {"FullRelease", Windows::FullScreen, "releasebuffer_handle", kImFailed, 0, nullptr, false, 1},
    {"WindowCameraBlend", Windows::Smaller, "imblend_t", kImFailed, 0,
     "#, check error! Fatal error", false, 0},
    {"WindowUiBlend", Windows::Smaller, "imblend_t", kImFailed, 1, "#, check error! Fatal error",
     false, 0},
    {"WindowFrameMissing", Windows::Smaller, "RK_MPI_VI_GetChnFrame", kCode, 0, nullptr, false, 0},
    {"WindowStatus", Windows::Smaller, "RK_MPI_VI_QueryChnStatus", kCode, 0,
     "RK_MPI_VI_QueryChnStatus fail a00f8010", false, 0},
    {"WindowGiveBack", Windows::Smaller, "RK_MPI_VI_ReleaseChnFrame", kCode, 0,
     "RK_MPI_VI_ReleaseChnFrame fail a00f8010", false, 0},
    {"WindowSend", Windows::Smaller, "RK_MPI_VO_SendFrame", kCode, 0,
     "RK_MPI_VO_SendFrame timeout a00f8010", false, 0},
};

class CompositorFaults : public CompositorRig {
  protected:
    // A small panel: these tests look at messages, not pictures.
    CompositorFaults() : CompositorRig(1, "240x320") {}

    // Windows::None sets no windows, so the pass composes the UI alone.
    void set_up_windows(Windows windows)
    {
        if (windows == Windows::FullScreen)
            set_windows({full_screen_window(1)});
        else if (windows == Windows::Smaller)
            set_windows({video_win_t{0, 0, 64, 64, 1, 1, 1}});
    }

    // Arms the fault, so that it hits the first such call of the first pass (the UI
    // buffer's descriptor comes before: skip that one), and runs
    // the compositor until it has fired and, unless it ends the thread, a few passes
    // more; returns what was printed meanwhile.
    std::string run_with_fault(const FaultCase &c)
    {
        // Windows go in before the camera wait and the fault, so the first pass already sees them.
        set_up_windows(c.windows);
        // A first pass without a camera frame would take the calls in another order.
        if (c.windows != Windows::None) {
            EXPECT_TRUE(wait_camera_frame(1));
        }
        // Counted before start so that ends_thread rows can wait for the count to drop back.
        int threads_before = thread_count();
        // Capture begins before the fault is armed and the thread started, so the failure line of
        // the very first pass is caught.
        OutputCapture capture;
        fault_inject(c.op, c.code, c.skip);
        start();
        // fault_pending falls to zero only once every armed fault has been consumed; the second
        // lambda explains a timeout.
        EXPECT_TRUE(wait_until([] { return fault_pending() == 0; },
                               [] {
                                   return "the fault never fired: " +
                                          std::to_string(fault_pending()) + " pending";
                               }));
        if (c.ends_thread)
            EXPECT_TRUE(wait_thread_count(threads_before)) << "the compositor thread still runs";
        else
            EXPECT_TRUE(wait_more_frames(3)) << "the compositor stopped sending";
        // Stopped before reading the capture, so nothing more is printed into it.
        stop();
        leftover_handles = c.leftover_handles;
        return capture.end().out;
    }
};

class CompositorFault : public CompositorFaults, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(CompositorFault, PrintsItsMessageAndGoesOn)
{
    const FaultCase &c = GetParam();
    std::string printed = run_with_fault(c);
    // A row with a message only needs that line somewhere; silent rows instead must print none of
    // kAnyFailure.
    if (c.message != nullptr) {
        EXPECT_TRUE(printed_has(printed, c.message)) << printed;
        return;
    }
    for (const char *failure : kAnyFailure) {
        EXPECT_FALSE(printed_has(printed, failure)) << printed;
    }
}

// Named by each row's name, so a failure reports, say, EveryCall/CompositorFault.FullSend.
INSTANTIATE_TEST_SUITE_P(EveryCall, CompositorFault, ::testing::ValuesIn(kFaultCases),
                         [](const auto &param_info) { return std::string(param_info.param.name); });

TEST_F(CompositorFaults, BufferSizeFailureGivesTheCameraFrameBack)
{
    // Same fault as the FullBufferSize row, but with no message so only the run itself is checked
    // before the frames are taken.
    run_with_fault({"FullBufferSize", Windows::FullScreen, "RK_MPI_CAL_COMM_GetPicBufferSize",
                    kCode, 0, nullptr, false, 0});
    // With the compositor's frame back, the caller can hold both of the channel's buffers.
    VIDEO_FRAME_INFO_S a, b;
    // Both gets succeed only if the compositor released the frame it held when the size call
    // failed; otherwise the second one waits out the deadline.
    ASSERT_EQ(RK_MPI_VI_GetChnFrame(1, 1, &a, test_wait::kDeadlineMs), RK_SUCCESS);
    EXPECT_EQ(RK_MPI_VI_GetChnFrame(1, 1, &b, test_wait::kDeadlineMs), RK_SUCCESS);
    RK_MPI_VI_ReleaseChnFrame(1, 1, &a);
    RK_MPI_VI_ReleaseChnFrame(1, 1, &b);
}

// Both of the channel's buffers stay with the compositor's frames whose release
// failed, unless it gives them back later.
TEST_F(CompositorFaults, FramesWhoseReleaseFailedAreReleasedAgain)
{
    set_windows({full_screen_window(1)});
    OutputCapture capture;
    // Two faults, one per pass, so both buffers end up behind failed releases.
    fault_inject("RK_MPI_VI_ReleaseChnFrame", kCode);
    fault_inject("RK_MPI_VI_ReleaseChnFrame", kCode);
    start();
    EXPECT_TRUE(wait_until([] { return fault_pending() == 0; },
                           [] { return std::string("the faults never fired"); }));
    // Ten more frames give the compositor passes in which to retry the releases.
    EXPECT_TRUE(wait_more_frames(10)) << "the preview stopped";
    stop();
    std::string printed = capture.end().out;
    EXPECT_TRUE(printed_has(printed, "RK_MPI_VI_ReleaseChnFrame fail a00f8010")) << printed;
    VIDEO_FRAME_INFO_S a, b;
    ASSERT_EQ(RK_MPI_VI_GetChnFrame(1, 1, &a, 2000), RK_SUCCESS);
    EXPECT_EQ(RK_MPI_VI_GetChnFrame(1, 1, &b, 2000), RK_SUCCESS);
    RK_MPI_VI_ReleaseChnFrame(1, 1, &a);
    RK_MPI_VI_ReleaseChnFrame(1, 1, &b);
}

// Counts lines, not matches: each line adds one at most, and the last line counts even without a
// trailing newline.
int count_lines(const std::string &printed, const char *pattern)
{
    int n = 0;
    size_t start = 0;
    while (start < printed.size()) {
        size_t end = printed.find('\n', start);
        if (end == std::string::npos)
            end = printed.size();
        // Each line is searched alone, so a '*' in the pattern cannot match text from another
        // line.
        n += printed_has(printed.substr(start, end - start), pattern);
        start = end + 1;
    }
    return n;
}

TEST_F(CompositorFaults, ARunOfBufferSizeFailuresIsLoggedOnceAndThePreviewGoesOn)
{
    const char *const kSizeFailed = "get picture buffer size failed. err 0xa00f8010";
    set_windows({full_screen_window(1)});
    OutputCapture capture;
    // Four faults armed before start are consumed by consecutive passes, forming one run and so
    // one line.
    for (int i = 0; i < 4; ++i)
        fault_inject("RK_MPI_CAL_COMM_GetPicBufferSize", kCode);
    start();
    EXPECT_TRUE(wait_until([] { return fault_pending() == 0; },
                           [] { return std::string("the faults never fired"); }));
    EXPECT_TRUE(wait_more_frames(3)) << "the preview stopped after the first run of failures";
    // Armed while the thread runs: one failure, which no pass can split into two runs.
    fault_inject("RK_MPI_CAL_COMM_GetPicBufferSize", kCode);
    EXPECT_TRUE(wait_until([] { return fault_pending() == 0; },
                           [] { return std::string("the fault never fired"); }));
    EXPECT_TRUE(wait_more_frames(3)) << "the preview stopped after the second failure";
    stop();
    std::string printed = capture.end().out;
    // Two lines: one for the run of four, one for the later single failure, which proves the run's
    // end resets the logging.
    EXPECT_EQ(count_lines(printed, kSizeFailed), 2) << printed;
}

TEST_F(CompositorFaults, EveryRgaCallSiteReportsALineOfItsOwn)
{
    std::set<long> lines;
    for (const char *name :
         {"UiOnlyBlend", "FullRotate", "FullComposite", "WindowCameraBlend", "WindowUiBlend"}) {
        SCOPED_TRACE(name);
        // The last row with that name wins; ASSERT_NE catches a name missing from the table.
        const FaultCase *c = nullptr;
        for (const FaultCase &candidate : kFaultCases)
            if (std::string(candidate.name) == name)
                c = &candidate;
        ASSERT_NE(c, nullptr);
        std::string printed = run_with_fault(*c);
        long line = 0;
        // Every listed row's message begins with '#', so line receives the number that starts the
        // printed line.
        ASSERT_TRUE(printed_has(printed, c->message, &line)) << printed;
        lines.insert(line);
        // TearDown and SetUp rebuild the rig in place, and the fixture's own TearDown still runs
        // after the loop.
        TearDown(); // each site on a fresh display path
        SetUp();
    }
    // Five distinct numbers: no two of the five call sites print the same one.
    EXPECT_EQ(lines.size(), 5u);
}

} // namespace
