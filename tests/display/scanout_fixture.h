#pragma once
// Shared by the scanout module's tests on the simulated device: a private sandbox root
// with the device in it, a clean environment, output captured (output_capture.h), and
// the device's own counts to show what a call left behind.

#include "drm_sim.h"
#include "output_capture.h"
#include "sandbox_root.h"
#include "scanout_internal.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <sys/resource.h>
#include <vector>

// Whether `out` has the debug line "DRM_DEBUG: <func>(<line>) <text>".
bool has_debug_line(const std::string &out, const std::string &func, const std::string &text);

// For the life of the object, the process at its descriptor limit with standard input
// closed: the next descriptor handed out is 0, and only one above it is free, which
// the simulated device takes for the memory of the next buffer it creates (it keeps
// its own descriptors above 2). So a buffer's export gets descriptor 0, and 0 cannot
// be moved anywhere. Everything is put back at the end.
class DescriptorsExhausted {
  public:
    DescriptorsExhausted();
    ~DescriptorsExhausted();
    DescriptorsExhausted(const DescriptorsExhausted &) = delete;
    DescriptorsExhausted &operator=(const DescriptorsExhausted &) = delete;

    bool ready() const { return ready_; } // false: the limit could not be set up

  private:
    struct rlimit saved_limit_ = {};
    int saved_stdin_ = -1;
    std::vector<int> fillers_;
    bool ready_ = false;
};

// Each test starts with the default layout (connector 60 at 1280x720, connector 61
// with 1920x1080, 1280x800 and 1280x720), no configuration file, none of the module's
// environment variables and no armed fault. It ends with drm_deinit and expects the
// device to hold nothing of the module's.
class ScanoutTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    void use_layout(const DrmSimLayout &layout);
    void use_connectors(const char *text); // a layout from a PANEL_DRM_CONNECTORS text
    // A file at a board path of the sandbox ("/tmp/drm_mode.cfg").
    void write_file(const std::string &board_path, const std::string &text) const;

    // drm_init(bpp, rot) with its output captured into last_.
    int init(int bpp = 32, int rot = 0);

    NamedSandboxRoot root_;
    CapturedOutput last_;
};

// The device's counts, and nothing that closing the device had to release.
void expect_device_holds(int buffers, int framebuffers, int mappings, int descriptors);

// No buffer, framebuffer, mapping or descriptor.
inline void expect_device_empty()
{
    expect_device_holds(0, 0, 0, 0);
}

// The two UI buffers of a set-up, the device and the buffers' two exports.
inline void expect_only_ui_buffers()
{
    expect_device_holds(2, 2, 2, 3);
}
