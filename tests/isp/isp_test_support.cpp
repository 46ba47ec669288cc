/*
 * Provides the log-line counter shared by the ISP tests and the IspTest fixture. SetUp and
 * TearDown each clear armed faults, empty the store, the ISP module and the engine, and unset
 * HDR_MODE; only SetUp also raises RK_LOG to level 5 and drops any store file. The start helpers
 * run the module's init calls with their log output captured and discarded.
 */
#include "isp_test_support.h"

#include "aiq_testing.h"
#include "fault_inject.h"
#include "isp.h"
#include "mpi_testing.h"
#include "param_testing.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <sstream>

// Counts lines that begin with "[cmpi] " followed by the level letter and a space, and that
// contain `text` anywhere. For example, "[cmpi] E x camera_id is over 3" counts once for ('E',
// "camera_id is over 3").
int log_count(const std::string &out, char level, const std::string &text)
{
    std::istringstream lines(out);
    std::string line;
    const std::string tag = std::string("[cmpi] ") + level + " ";
    int count = 0;
    while (std::getline(lines, line))
        if (line.compare(0, tag.size(), tag) == 0 && line.find(text) != std::string::npos)
            ++count;
    return count;
}

// Deinitialises every slot of both the camera table and the group table, then runs the scene
// set-up to leave group mode. It then zeroes the globals that the set-up just wrote, so each test
// starts from empty scenes and mode 0.
void isp_test_reset_module()
{
    capture_output([] {
        for (int i = 0; i < ISP_CAM_SLOTS; ++i) {
            rk_isp_deinit(i);
            rk_isp_group_deinit(i);
        }
        // The scene set-up is the one call that returns to single-camera mode
        // without creating a context.
        rk_isp_configure_media_pipeline(0);
    }).out;
    std::fill(std::begin(g_WDRMode), std::end(g_WDRMode), 0);
    g_iq_file_dir_[0] = '\0';
    main_scene[0] = '\0';
    sub_scene[0] = '\0';
}

void IspTest::SetUp()
{
    // The level must be in the environment before the reload, which reads it.
    setenv("rt_log_level", "5", 1);
    mpi_test_log_reload();
    unsetenv("PANEL_PARAM_FILE");
    fault_clear_all();
    param_testing_restart();
    isp_test_reset_module();
    aiq_test_reset();
    unsetenv("HDR_MODE");
}

void IspTest::TearDown()
{
    fault_clear_all();
    isp_test_reset_module();
    aiq_test_reset();
    param_testing_restart();
    unsetenv("HDR_MODE");
    unsetenv("rt_log_level");
    mpi_test_log_reload();
}

void IspTest::start_camera(int cam_id)
{
    int ret = -1;
    // The ASSERT ends only this static helper on failure. The caller keeps running, but the
    // failure is recorded.
    capture_output([&] { ret = rk_isp_init(cam_id, nullptr); }).out;
    ASSERT_EQ(ret, 0) << "start-up of camera " << cam_id;
}

int IspTest::start_group(int group_id)
{
    int ret = -1;
    capture_output([&] { ret = rk_isp_group_init(group_id, nullptr); }).out;
    return ret;
}
