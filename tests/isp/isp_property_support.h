#pragma once
// Shared by the tests of the exposure, backlight, enhancement and focus
// properties: engine read-back, store look-ups and a check that an operation
// left the camera engine alone.

#include "isp_test_support.h"

#include "aiq_testing.h"
#include "fault_inject.h"
#include "isp.h"
#include "rk_param.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

// The attribute that `family` of the camera engine holds for camera `cam_id`'s
// context; a test failure, and a value-initialised record, when it holds none.
template <typename T> T engine_attr(int cam_id, const char *family)
{
    T attr{};
    EXPECT_TRUE(aiq_test_attr(rkuvc_aiq_get_ctx(cam_id), family, &attr))
        << "no \"" << family << "\" attribute for camera " << cam_id;
    return attr;
}

// Whether the engine holds any `family` attribute for the camera: it does once
// the attribute was read or written.
template <typename T> bool engine_has_attr(int cam_id, const char *family)
{
    T attr{};
    return aiq_test_attr(rkuvc_aiq_get_ctx(cam_id), family, &attr);
}

// Store look-ups by full key, bypassing the module; "<none>" for a missing text.
std::string stored_text(const std::string &key);
int stored_int(const std::string &key);

// Runs `body` with a failure armed for every camera-engine operation that a
// property operation may call, and reports whether any of them was called.
bool touches_engine(const std::function<void()> &body);

// The IspTest fixture with camera 0 started in linear mode.
class IspPropertyTest : public IspTest {
  protected:
    void SetUp() override
    {
        IspTest::SetUp();
        start_camera(0);
    }
    // A fresh fixture within one test, for tables whose rows need a clean camera.
    void restart()
    {
        TearDown();
        SetUp();
    }
    // Switches camera 0's working mode as a start-up with a stored "HDR2" would.
    static void set_hdr_working_mode(bool hdr) { g_WDRMode[0] = hdr ? 16 : 0; }
};
