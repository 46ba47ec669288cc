// Frame-rate control of processing groups and channels: which pictures a pair of rates
// lets through, for every kind of pair the attribute check accepts, the largest ones
// included, on its own and on a running group.

#include "mpi_test_util.h"
#include "mpi_vpss_test_util.h"
#include "mpi_vpss_testing.h"
#include "vpss_rate.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr VPSS_GRP kGrp = 4;
constexpr RK_S32 kMax = INT32_MAX;

// The first twelve pictures that a pair lets through, worked out by hand from the rule
// "of every src pictures, dst go through, spread evenly, the first one included".
struct RateCase {
    RK_S32 src;
    RK_S32 dst;
    std::vector<RK_U32> through; // of pictures 0 to 11
};

const std::vector<RK_U32> kEvery{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

const RateCase kCases[] = {
    // No control: -1 or 0 on either side, or as many out as in.
    {-1, -1, kEvery},
    {0, 0, kEvery},
    {-1, 30, kEvery},
    {30, -1, kEvery},
    {0, 30, kEvery},
    {30, 0, kEvery},
    {30, 30, kEvery},
    {-1, kMax, kEvery},
    {kMax, -1, kEvery},
    {kMax, 0, kEvery},
    {kMax, kMax, kEvery},
    // Shares of the input.
    {30, 15, {0, 2, 4, 6, 8, 10}},
    {30, 10, {0, 3, 6, 9}},
    {3, 2, {0, 2, 3, 5, 6, 8, 9, 11}},
    {25, 24, {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    // The largest rates: three quarters, a half (and a hair), all but one in 2^31 - 1,
    // one in 2^31 - 1.
    {2000000000, 1500000000, {0, 2, 3, 4, 6, 7, 8, 10, 11}},
    {kMax, 1 << 30, {0, 2, 4, 6, 8, 10}},
    {kMax, kMax - 1, {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    {kMax, 1, {0}},
};

std::string name_of(const RateCase &c)
{
    return std::to_string(c.src) + " -> " + std::to_string(c.dst);
}

// The same rule as arithmetic, for long runs: picture i goes through when
// floor(i * dst / src) moves on from picture i - 1's (the first one always).
bool due(const RateCase &c, RK_U32 i)
{
    if (c.src <= 0 || c.dst <= 0 || c.dst >= c.src || i == 0)
        return true;
    return int64_t{i} * c.dst / c.src != int64_t{i - 1} * c.dst / c.src;
}

TEST(VpssRateGate, LetsThroughTheDueShareForEveryPairTheCheckAccepts)
{
    for (const RateCase &c : kCases) {
        SCOPED_TRACE(name_of(c));
        const FRAME_RATE_CTRL_S rate{c.src, c.dst};
        ASSERT_TRUE(vpss_rate_valid(rate));
        VpssRateGate gate(rate);
        std::vector<RK_U32> through;
        for (RK_U32 i = 0; i < 12; ++i)
            if (gate.pass())
                through.push_back(i);
        EXPECT_EQ(through, c.through);
        // And on, far past the first round of the smaller rates.
        int wrong = 0;
        for (RK_U32 i = 12; i < 5000; ++i)
            wrong += gate.pass() != due(c, i);
        EXPECT_EQ(wrong, 0);
    }
}

class VpssRates : public MediaFrameworkTest {};

// The group's gate and a channel's each, on a started group: channel 1 takes every
// picture the group lets through, so it shows when the worker is done.
TEST_F(VpssRates, AGroupAndAChannelKeepTheDueShareAtTheLargestRates)
{
    const TestPicture picture(64, 64, 81, 90, 240);
    for (const RateCase &c : kCases) {
        if (c.src < 1000000)
            continue; // the small ones are the gate's own business
        for (const bool on_group : {true, false}) {
            SCOPED_TRACE(name_of(c) + (on_group ? " on the group" : " on channel 0"));
            VPSS_GRP_ATTR_S grp = test_vpss_grp_attr(1920, 1080);
            VPSS_CHN_ATTR_S gated = test_vpss_chn_attr(32, 32, VPSS_MAX_BUF_CNT);
            (on_group ? grp.stFrameRate : gated.stFrameRate) = FRAME_RATE_CTRL_S{c.src, c.dst};
            ASSERT_EQ(
                test_vpss_up(kGrp, grp, {gated, test_vpss_chn_attr(16, 16, VPSS_MAX_BUF_CNT)}),
                RK_SUCCESS);
            for (RK_U32 seq = 0; seq < 12; ++seq)
                ASSERT_EQ(picture.send(kGrp, seq), RK_SUCCESS);
            const RK_U32 last = on_group ? c.through.back() : 11;
            ASSERT_TRUE(test_vpss_drain_until(kGrp, 1, last));
            EXPECT_EQ(test_vpss_take_queued(kGrp, 0), c.through);
            ASSERT_EQ(RK_MPI_VPSS_StopGrp(kGrp), RK_SUCCESS);
            ASSERT_EQ(RK_MPI_VPSS_DestroyGrp(kGrp), RK_SUCCESS);
        }
    }
}

} // namespace
