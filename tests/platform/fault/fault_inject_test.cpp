/*
 * Tests the fault-injection registry. fault_inject arms a code under an operation name, optionally
 * after a number of calls to let through, and fault_take consumes it and reports the code. Faults
 * for one name fire once each in armed order. fault_clear_all drops every one, and fault_pending
 * counts those left.
 */
#include "fault_inject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class FaultInject : public ::testing::Test {
  protected:
    // Clearing here keeps faults a failed test left armed out of the next test.
    void TearDown() override { fault_clear_all(); }
};

TEST_F(FaultInject, FiresOnceForTheNamedOperationOnly)
{
    fault_inject("op_a", -7);
    long long code = 0;
    EXPECT_FALSE(fault_take("op_b", &code));
    EXPECT_TRUE(fault_take("op_a", &code));
    EXPECT_EQ(code, -7);
    EXPECT_FALSE(fault_take("op_a", &code));
    EXPECT_EQ(fault_pending(), 0u);
}

TEST_F(FaultInject, SkipsTheGivenNumberOfCallsThenFiresInArmedOrder)
{
    // The first two calls are let through and the third fires 1. The second fault waits behind the
    // first, so it fires on the fourth call.
    fault_inject("op", 1, 2);
    fault_inject("op", 2);
    long long code = 0;
    EXPECT_FALSE(fault_take("op", &code));
    EXPECT_FALSE(fault_take("op", &code));
    ASSERT_TRUE(fault_take("op", &code));
    EXPECT_EQ(code, 1);
    ASSERT_TRUE(fault_take("op", &code));
    EXPECT_EQ(code, 2);
    EXPECT_FALSE(fault_take("op", &code));
}

TEST_F(FaultInject, ClearForgetsEverything)
{
    fault_inject("op", 5);
    fault_clear_all();
    long long code = 0;
    EXPECT_FALSE(fault_take("op", &code));
    EXPECT_EQ(fault_pending(), 0u);
}

TEST_F(FaultInject, EachArmedFaultFiresExactlyOnceAcrossThreads)
{
    constexpr int kFaults = 100;
    for (int i = 0; i < kFaults; ++i)
        fault_inject("shared", i);
    std::atomic<int> fired{0};
    std::vector<std::thread> threads;
    // Four threads make 800 attempts on 100 faults, so every fault is taken; any fault firing
    // twice would push the count past 100.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&fired] {
            long long code = 0;
            for (int i = 0; i < 200; ++i)
                if (fault_take("shared", &code))
                    fired.fetch_add(1);
        });
    }
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(fired.load(), kFaults);
}

} // namespace
