/*
 * Helpers shared by the scanout tests: a matcher for the module's debug lines, a guard that pushes
 * the process to its descriptor limit, and the fixture's set-up and teardown. SetUp and TearDown
 * both unset the module's variables and clear armed faults, so no test inherits them from another.
 * TearDown runs drm_deinit itself and then checks that the simulated device holds nothing, so
 * every test is also a leak check.
 */
#include "scanout_fixture.h"

#include "fault_inject.h"

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// The module's environment variables; SetUp and TearDown unset each of them.
const char *const kModuleVariables[] = {"MJPG_DRM_DEBUG", "DRM_CONNECTOR_CFG_PATH",
                                        "LVGL_DRM_FB_MODE", "PANEL_DISPLAY_FILE"};

} // namespace

bool has_debug_line(const std::string &out, const std::string &func, const std::string &text)
{
    std::istringstream lines(out);
    std::string line;
    const std::string head = "DRM_DEBUG: " + func + "(";
    while (std::getline(lines, line)) {
        if (line.compare(0, head.size(), head) != 0)
            continue;
        // At least one digit must sit between the parentheses, and only digits. The rest of the
        // line must equal text exactly, not just start with it: "DRM_DEBUG: drm_setup(88) Best
        // crtc: 40" matches func "drm_setup" and text "Best crtc: 40".
        size_t close = line.find(") ", head.size());
        if (close != std::string::npos && close > head.size() &&
            line.find_first_not_of("0123456789", head.size()) == close &&
            line.compare(close + 2, std::string::npos, text) == 0)
            return true;
    }
    return false;
}

namespace {

// Numeric entries of /proc/self/fd, skipping "." and ".." and the listing's own descriptor, which
// closes before the caller uses the result; -1 if the directory cannot be opened.
int highest_open_descriptor()
{
    int highest = -1;
    DIR *dir = opendir("/proc/self/fd");
    while (dir != nullptr) {
        const dirent *entry = readdir(dir);
        if (entry == nullptr)
            break;
        char *end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end != entry->d_name && *end == '\0' && fd != dirfd(dir) && fd > highest)
            highest = static_cast<int>(fd);
    }
    if (dir != nullptr)
        closedir(dir);
    return highest;
}

} // namespace

DescriptorsExhausted::DescriptorsExhausted()
{
    // Without the saved limit nothing is changed and ready_ stays false.
    if (getrlimit(RLIMIT_NOFILE, &saved_limit_) != 0)
        return;
    // A copy of standard input at 3 or above, so the destructor can put it back on 0.
    saved_stdin_ = fcntl(0, F_DUPFD_CLOEXEC, 3);
    // Every hole below the highest descriptor filled, and one free above it.
    const int top = highest_open_descriptor() + 1;
    // Each open takes the lowest free descriptor; e.g. with 0..5 open except 4, top is 6: the
    // first open fills 4, the next gets 6 and ends the loop, and close(top) frees it again.
    for (int fd = open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0 && fd < top;
         fd = open("/dev/null", O_RDONLY | O_CLOEXEC))
        fillers_.push_back(fd);
    close(top);
    struct rlimit limit = saved_limit_;
    // A limit of top + 1 allows descriptors 0..top, and every one but top is now taken until 0 is
    // closed.
    limit.rlim_cur = static_cast<rlim_t>(top) + 1;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    close(0);
    // Ready only when exactly 0 and top are free.
    ready_ = fcntl(0, F_GETFD) < 0 && fcntl(top, F_GETFD) < 0;
}

DescriptorsExhausted::~DescriptorsExhausted()
{
    // The limit is raised again before the descriptors are released and standard input is
    // restored.
    setrlimit(RLIMIT_NOFILE, &saved_limit_);
    for (int fd : fillers_)
        close(fd);
    if (saved_stdin_ >= 0) {
        dup2(saved_stdin_, 0);
        close(saved_stdin_);
    }
}

void ScanoutTest::SetUp()
{
    for (const char *name : kModuleVariables)
        unsetenv(name);
    fault_clear_all();
    use_layout(drm_sim_default_layout());
}

void ScanoutTest::TearDown()
{
    fault_clear_all();
    // Faults are already cleared, so deinit runs without injected failures; its output is captured
    // so it does not show in the test log.
    capture_output([] { drm_deinit(); }, Captured::out_and_err);
    EXPECT_EQ(pdev, nullptr);
    expect_device_empty();
    for (const char *name : kModuleVariables)
        unsetenv(name);
}

void ScanoutTest::use_layout(const DrmSimLayout &layout)
{
    // A fatal assertion here ends only this helper, not the calling test.
    ASSERT_TRUE(drm_sim_reset(layout));
}

void ScanoutTest::use_connectors(const char *text)
{
    DrmSimLayout layout;
    ASSERT_TRUE(drm_sim_layout_from_text(text, &layout));
    use_layout(layout);
}

void ScanoutTest::write_file(const std::string &board_path, const std::string &text) const
{
    std::filesystem::path file = root_.path(board_path);
    std::filesystem::create_directories(file.parent_path());
    // Binary mode writes the text byte for byte, line ends included.
    std::ofstream(file, std::ios::binary) << text;
}

int ScanoutTest::init(int bpp, int rot)
{
    // Stays -2 only if the lambda never ran.
    int ret = -2;
    last_ = capture_output([&] { ret = drm_init(bpp, rot); }, Captured::out_and_err);
    return ret;
}

void expect_device_holds(int buffers, int framebuffers, int mappings, int descriptors)
{
    DrmSimCounts counts = drm_sim_counts();
    EXPECT_EQ(counts.buffers, buffers) << "dumb buffers";
    EXPECT_EQ(counts.framebuffers, framebuffers) << "framebuffers";
    EXPECT_EQ(counts.mappings, mappings) << "mappings";
    EXPECT_EQ(counts.descriptors, descriptors) << "descriptors";
    // Anything the device had to reap on close was left behind by the module.
    EXPECT_EQ(counts.reaped, 0) << "left for the close to release";
}
