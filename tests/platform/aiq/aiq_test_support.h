#pragma once
// Camera engine stand-in tests: a fresh engine and no armed fault per test.

#include "aiq_testing.h"
#include "fault_inject.h"
#include "rkaiq.h"

#include <gtest/gtest.h>

class AiqTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        fault_clear_all();
        aiq_test_reset();
    }
    void TearDown() override
    {
        fault_clear_all();
        aiq_test_reset();
    }

    // A context for camera index 0's sensor, initialised only.
    static rk_aiq_sys_ctx_t *new_ctx(const char *sensor = "sim_sensor_0")
    {
        return rk_aiq_uapi2_sysctl_init(sensor, "/etc/iqfiles", nullptr, nullptr);
    }

    static aiq_test_state state_of(const void *ctx)
    {
        aiq_test_ctx info;
        aiq_test_ctx_info(ctx, &info);
        return info.state;
    }
};
