#pragma once
// Shared by the ISP module's tests: a clean module, engine and store per test,
// and RK_LOG lines captured from standard output.

#include "output_capture.h"
#include "sandbox_root.h"

#include <gtest/gtest.h>

#include <string>

// How many RK_LOG lines of `out` (what capture_output caught of standard output) have
// level letter `level` (E, W, I, D) and contain `text`.
int log_count(const std::string &out, char level, const std::string &text);

inline bool log_has(const std::string &out, char level, const std::string &text)
{
    return log_count(out, level, text) > 0;
}

// Empties every slot of the ISP module (in both tables), quietly.
void isp_test_reset_module();

// Each test starts with: a private sandbox root, RK_LOG at debug level, an empty
// in-memory parameter store, the camera engine's default cameras and no context,
// an empty ISP module in single-camera mode, no armed fault and no HDR_MODE.
class IspTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // rk_isp_init for `cam_id` with the default IQ directory, expected to succeed.
    static void start_camera(int cam_id);
    // rk_isp_group_init for `group_id` with the default IQ directory.
    static int start_group(int group_id);

    NamedSandboxRoot root_;
};
