/*
 * Checks the video-window table's create, get, set, count and destroy calls. The tests cover
 * refusal of non-positive counts, out-of-range indexes and null records, the copying of every
 * field, a new table replacing an old one, repeated destruction, and whole entries under calls
 * from several threads. Every test starts and ends with no table, because the fixture destroys it
 * after each test. window(fill) gives each field its own value, so a field copied to the wrong
 * place shows.
 */
#include "compositor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

class VideoWindowTable : public ::testing::Test {
  protected:
    void TearDown() override { lv_destroy_all_video_win(); }
};

video_win_t window(int32_t fill)
{
    // Consecutive values per field: window(10) is {10, 11, 12, 13, 14, 15, 16}. Because enable is
    // a uint8_t, window(300) stores 304 as 48, the same on both sides of a comparison.
    return video_win_t{fill,     fill + 1, fill + 2, fill + 3, static_cast<uint8_t>(fill + 4),
                       fill + 5, fill + 6};
}

bool same(const video_win_t &a, const video_win_t &b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height &&
           a.enable == b.enable && a.vi_pipe == b.vi_pipe && a.vi_chn == b.vi_chn;
}

TEST_F(VideoWindowTable, NewWindowIsAllZeroAndDisabled)
{
    ASSERT_EQ(lv_creat_video_win(1), 0);
    // Filled beforehand, so a get that wrote nothing would not compare equal to the zeroed window.
    video_win_t out = window(9);
    EXPECT_EQ(lv_get_video_win(0, &out), 0);
    EXPECT_TRUE(same(out, video_win_t{}));
}

TEST_F(VideoWindowTable, CountThatIsNotPositiveLeavesNoTable)
{
    for (int count : {0, -1, -1000}) {
        SCOPED_TRACE(count);
        // Recreated each round, so every count is tried against a live two-entry table, which the
        // refused creation must still discard.
        ASSERT_EQ(lv_creat_video_win(2), 0);
        EXPECT_EQ(lv_creat_video_win(count), -1);
        EXPECT_EQ(lv_get_video_win_num(), 0);
        video_win_t win = window(1);
        EXPECT_EQ(lv_set_video_win(0, &win), -1);
        EXPECT_EQ(lv_get_video_win(0, &win), -1);
    }
}

TEST_F(VideoWindowTable, IndexOutsideTheTableOrNullRecordIsRefused)
{
    ASSERT_EQ(lv_creat_video_win(1), 0);
    const video_win_t stored = window(10);
    ASSERT_EQ(lv_set_video_win(0, &stored), 0);
    struct Case {
        int index;
        bool null_record;
        int expected;
    } cases[] = {
        {0, false, 0}, {1, false, -1}, {-1, false, -1}, {0, true, -1}, {1 << 30, false, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "index " << c.index << (c.null_record ? ", null" : ""));
        video_win_t out = window(50);
        EXPECT_EQ(lv_get_video_win(c.index, c.null_record ? nullptr : &out), c.expected);
        EXPECT_TRUE(same(out, c.expected == 0 ? stored : window(50))); // untouched on refusal
        const video_win_t other = window(70);
        EXPECT_EQ(lv_set_video_win(c.index, c.null_record ? nullptr : &other), c.expected);
        ASSERT_EQ(lv_get_video_win(0, &out), 0);
        // Entry 0 holds the new window only when the set was accepted; the restore below makes
        // each case start from `stored`.
        EXPECT_TRUE(same(out, c.expected == 0 ? other : stored));
        ASSERT_EQ(lv_set_video_win(0, &stored), 0);
    }
}

TEST_F(VideoWindowTable, SetThenGetCopiesEveryField)
{
    ASSERT_EQ(lv_creat_video_win(3), 0);
    for (int i = 0; i < 3; ++i) {
        const video_win_t win = window(100 * (i + 1));
        ASSERT_EQ(lv_set_video_win(i, &win), 0);
    }
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        video_win_t out{};
        ASSERT_EQ(lv_get_video_win(i, &out), 0);
        EXPECT_TRUE(same(out, window(100 * (i + 1))));
    }
    EXPECT_EQ(lv_get_video_win_num(), 3);
}

TEST_F(VideoWindowTable, SecondCreationDiscardsTheFirstTable)
{
    ASSERT_EQ(lv_creat_video_win(1), 0);
    const video_win_t win = window(5);
    ASSERT_EQ(lv_set_video_win(0, &win), 0);
    ASSERT_EQ(lv_creat_video_win(2), 0);
    EXPECT_EQ(lv_get_video_win_num(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        video_win_t out = window(9);
        ASSERT_EQ(lv_get_video_win(i, &out), 0);
        EXPECT_TRUE(same(out, video_win_t{}));
    }
}

TEST_F(VideoWindowTable, DestroyLeavesNoTableAndMayRepeat)
{
    ASSERT_EQ(lv_creat_video_win(4), 0);
    lv_destroy_all_video_win();
    EXPECT_EQ(lv_get_video_win_num(), 0);
    video_win_t out{};
    EXPECT_EQ(lv_get_video_win(0, &out), -1);
    lv_destroy_all_video_win();
    EXPECT_EQ(lv_get_video_win_num(), 0);
    EXPECT_EQ(lv_set_video_win(0, &out), -1);
}

TEST_F(VideoWindowTable, CallsFromSeveralThreadsSeeWholeEntries)
{
    // Writers store windows whose fields all carry one number; a reader must never
    // see fields of two different windows, whatever creations run meanwhile.
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        for (int round = 0; round < 2000; ++round)
            lv_creat_video_win(1 + round % 3);
        done = true;
    });
    threads.emplace_back([&] {
        // n stays below 100, so the uint8_t enable holds the same number as the other fields. A
        // set at an index past the current table is refused, and its result is ignored.
        for (int32_t n = 0; !done; n = (n + 1) % 100) {
            const video_win_t win{n, n, n, n, static_cast<uint8_t>(n), n, n};
            lv_set_video_win(n % 3, &win);
        }
    });
    threads.emplace_back([&] {
        while (!done) {
            video_win_t out{};
            // If the table shrinks between counting and reading, or has no entries, the get is
            // refused and skipped. A freshly zeroed entry has all fields equal and passes.
            if (lv_get_video_win(lv_get_video_win_num() - 1, &out) == 0 &&
                !(out.x == out.y && out.y == out.width && out.width == out.height &&
                  out.height == out.enable && out.enable == out.vi_pipe &&
                  out.vi_pipe == out.vi_chn))
                ++torn;
        }
    });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(torn.load(), 0);
}

} // namespace
