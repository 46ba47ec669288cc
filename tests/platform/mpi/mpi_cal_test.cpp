/*
 * Checks RK_MPI_CAL_COMM_GetPicBufferSize, which turns a picture's width, height, pixel format and
 * compression mode into a buffer byte size plus a virtual width and height. One table holds sizes
 * it must compute, another holds inputs it must refuse with a code. Null pointers and an injected
 * fault are also checked.
 */
#include "fault_inject.h"
#include "rockit.h"

#include <gtest/gtest.h>

namespace {

TEST(PicBufferSize, CoversTheFormatsThePanelUses)
{
    struct Case {
        RK_U32 w, h;
        PIXEL_FORMAT_E format;
        RK_U32 size;
    };
    // Each size is width times height times bytes per pixel, and YUV420SP adds half the luma for
    // interleaved chroma. 1920x1080 gives 2073600 + 1036800 = 3110400. 3x3 gives 9 luma bytes plus
    // 2x2 chroma samples of 2 bytes, 8.
    const Case cases[] = {
        {1920, 1080, RK_FMT_YUV420SP, 3110400}, // camera frame
        {1080, 1920, RK_FMT_YUV420SP, 3110400}, // the same frame turned
        {3, 3, RK_FMT_YUV420SP, 9 + 8},         // odd sizes round the chroma up
        {720, 1280, RK_FMT_BGRA8888, 3686400},  // panel graphics buffer
        {1, 1, RK_FMT_RGBA8888, 4},
        {10, 2, RK_FMT_RGB888, 60},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " fmt " << c.format);
        PIC_BUF_ATTR_S attr{c.w, c.h, c.format, COMPRESS_MODE_NONE};
        MB_PIC_CAL_S cal{};
        ASSERT_EQ(RK_MPI_CAL_COMM_GetPicBufferSize(&attr, &cal), RK_SUCCESS);
        EXPECT_EQ(cal.u32MBSize, c.size);
        EXPECT_EQ(cal.u32VirWidth, c.w);
        EXPECT_EQ(cal.u32VirHeight, c.h);
    }
}

TEST(PicBufferSize, RefusesWhatItCannotSize)
{
    struct Case {
        PIC_BUF_ATTR_S attr;
        RK_S32 code;
    };
    // The 70000x70000 case at 4 bytes per pixel is 19600000000 bytes, more than the 32-bit
    // u32MBSize can hold.
    const Case cases[] = {
        {{64, 64, static_cast<PIXEL_FORMAT_E>(0x777), COMPRESS_MODE_NONE}, RK_ERR_SYS_NOT_SUPPORT},
        {{64, 64, RK_FMT_YUV420SP, COMPRESS_AFBC_16x16}, RK_ERR_SYS_NOT_SUPPORT},
        {{0, 64, RK_FMT_YUV420SP, COMPRESS_MODE_NONE}, RK_ERR_SYS_ILLEGAL_PARAM},
        {{64, 0, RK_FMT_BGRA8888, COMPRESS_MODE_NONE}, RK_ERR_SYS_ILLEGAL_PARAM},
        {{70000, 70000, RK_FMT_BGRA8888, COMPRESS_MODE_NONE}, RK_ERR_SYS_ILLEGAL_PARAM},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.attr.u32Width << "x" << c.attr.u32Height);
        // Preset to 99 so the check below can see that a refused call left the output alone.
        MB_PIC_CAL_S cal{99, 99, 99};
        EXPECT_EQ(RK_MPI_CAL_COMM_GetPicBufferSize(&c.attr, &cal), c.code);
        EXPECT_EQ(cal.u32MBSize, 99u); // untouched on failure
    }
    PIC_BUF_ATTR_S attr{64, 64, RK_FMT_YUV420SP, COMPRESS_MODE_NONE};
    EXPECT_EQ(RK_MPI_CAL_COMM_GetPicBufferSize(&attr, nullptr), RK_ERR_SYS_NULL_PTR);
    EXPECT_EQ(RK_MPI_CAL_COMM_GetPicBufferSize(nullptr, nullptr), RK_ERR_SYS_NULL_PTR);
    // The injected code comes back as the call's result even though the arguments are valid.
    fault_inject("RK_MPI_CAL_COMM_GetPicBufferSize", -5);
    MB_PIC_CAL_S cal{};
    EXPECT_EQ(RK_MPI_CAL_COMM_GetPicBufferSize(&attr, &cal), -5);
}

} // namespace
