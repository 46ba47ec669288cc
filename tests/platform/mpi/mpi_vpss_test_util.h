#pragma once
// Helpers shared by the processing-group tests.

#include "rockit.h"

#include <vector>

// Group attributes as the wrapper's defaults set them, with the given maximum.
VPSS_GRP_ATTR_S test_vpss_grp_attr(RK_U32 max_w, RK_U32 max_h);

// An NV12 channel making width x height pictures with `buf_count` buffers.
VPSS_CHN_ATTR_S test_vpss_chn_attr(RK_U32 width, RK_U32 height, RK_U32 buf_count);

// Creates group `grp`, sets up and enables channels 0.. with `chns`, starts the group.
// Returns the first failing code.
RK_S32 test_vpss_up(VPSS_GRP grp, const VPSS_GRP_ATTR_S &attr,
                    const std::vector<VPSS_CHN_ATTR_S> &chns);

// A flat NV12 picture of one colour in a buffer block of its own.
class TestPicture {
  public:
    TestPicture(RK_U32 width, RK_U32 height, RK_U8 y, RK_U8 u, RK_U8 v);
    ~TestPicture();
    TestPicture(const TestPicture &) = delete;
    TestPicture &operator=(const TestPicture &) = delete;

    // The picture as frame number `seq`.
    VIDEO_FRAME_INFO_S frame(RK_U32 seq) const;
    // Sends it to group `grp` as frame number `seq`, waiting as long as it takes.
    RK_S32 send(VPSS_GRP grp, RK_U32 seq) const;

  private:
    RK_U32 width_;
    RK_U32 height_;
    MB_BLK blk_ = nullptr;
};

// Takes and gives back frames of `chn` until frame number `seq` comes; false when it
// does not come in time. Shows that the worker has dealt with every frame up to it.
bool test_vpss_drain_until(VPSS_GRP grp, VPSS_CHN chn, RK_U32 seq);

// Takes and gives back every frame queued on `chn` now; their frame numbers.
std::vector<RK_U32> test_vpss_take_queued(VPSS_GRP grp, VPSS_CHN chn);
