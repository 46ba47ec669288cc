// Timers run by LVGL's tick, and the handler's answer of when to call again.
#include "lvgl.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Initialises LVGL for each test without a display, so only the test's own timers are under study.
class TimerTest : public ::testing::Test {
  protected:
    void SetUp() override { lv_init(); }
    void TearDown() override { lv_deinit(); }
};

// A global log of which timers ran, named by their user_data strings; each test clears it first.
std::vector<const char *> runs;

void record(lv_timer_t *t)
{
    runs.push_back(static_cast<const char *>(t->user_data));
}

TEST_F(TimerTest, RunsWhatIsDueAndReturnsTheTimeToTheNext)
{
    runs.clear();
    lv_timer_create(record, 50, const_cast<char *>("slow"));
    lv_timer_create(record, 20, const_cast<char *>("fast"));
    // With nothing due, the handler answers the time until the earliest timer, fast at 20 ms.
    EXPECT_EQ(lv_timer_handler(), 20u);
    EXPECT_TRUE(runs.empty());
    lv_tick_inc(20);
    EXPECT_EQ(lv_timer_handler(), 20u); // fast ran; slow is due in 30
    EXPECT_EQ(runs, std::vector<const char *>{"fast"});
    lv_tick_inc(30);
    // At tick 50 fast is due again (it last ran at 20, with a period of 20) and slow is due for
    // the first time, which gives fast, fast, slow.
    lv_timer_handler(); // both due: the newest runs first
    std::vector<const char *> expected = {"fast", "fast", "slow"};
    EXPECT_EQ(runs, expected);
}

TEST_F(TimerTest, NothingDueWithoutTicksWhateverTheWallClock)
{
    runs.clear();
    lv_timer_create(record, 1, const_cast<char *>("t"));
    // Even a 1 ms timer never runs, because time advances only through lv_tick_inc.
    for (int i = 0; i < 100; i++)
        lv_timer_handler();
    EXPECT_TRUE(runs.empty());
}

TEST_F(TimerTest, RepeatCountEndsTheTimer)
{
    runs.clear();
    lv_timer_t *t = lv_timer_create(record, 10, const_cast<char *>("t"));
    // After its second run the timer is deleted, so no timer is left and the handler reports none
    // ready.
    lv_timer_set_repeat_count(t, 2);
    for (int i = 0; i < 5; i++) {
        lv_tick_inc(10);
        lv_timer_handler();
    }
    EXPECT_EQ(runs.size(), 2u);
    EXPECT_EQ(lv_timer_get_next(nullptr), nullptr);
    EXPECT_EQ(lv_timer_handler(), LV_NO_TIMER_READY);
}

void delete_self(lv_timer_t *t)
{
    record(t);
    // Deletes itself from inside its own callback, after recording.
    lv_timer_del(t);
}

void spawn(lv_timer_t *t)
{
    record(t);
    // A one-shot child with a period of 10. Pausing itself keeps spawn to a single run.
    lv_timer_t *child = lv_timer_create(record, 10, const_cast<char *>("child"));
    lv_timer_set_repeat_count(child, 1);
    lv_timer_pause(t);
}

TEST_F(TimerTest, TimersMayDeleteThemselvesAndCreateOthers)
{
    runs.clear();
    lv_timer_create(delete_self, 10, const_cast<char *>("self"));
    lv_timer_create(spawn, 10, const_cast<char *>("spawn"));
    lv_tick_inc(10);
    lv_timer_handler();
    lv_tick_inc(10);
    lv_timer_handler();
    // At tick 10, spawn, the newer one, runs first and creates child; then self runs and deletes
    // itself. At tick 20 child runs once and ends, and spawn is paused.
    std::vector<const char *> expected = {"spawn", "self", "child"};
    EXPECT_EQ(runs, expected);
}

TEST_F(TimerTest, ReadyTimerRunsAtTheNextCall)
{
    runs.clear();
    lv_timer_t *t = lv_timer_create(record, 1000, const_cast<char *>("t"));
    // ready makes the timer due with no ticks at all. After that run the next one is a full 1000
    // ms away, which lv_task_handler also reports.
    lv_timer_ready(t);
    lv_timer_handler();
    EXPECT_EQ(runs.size(), 1u);
    EXPECT_EQ(lv_task_handler(), 1000u);
}

} // namespace
